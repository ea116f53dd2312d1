#pragma once

class OwnerMobile;
class OwnerWorkspace;
class WorkspacePage;

// Puts the "account" and "settings" sections into the workspace.
void registerAccountPages(WorkspacePage& page, OwnerMobile& root, OwnerWorkspace& workspace);
