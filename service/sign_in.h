#pragma once

class DemoHttpServer;
class Router;
struct ServiceContext;

// Sign-in, set-up, recovery, sign-out and the account requests.
void registerSignInRoutes(Router& router, ServiceContext& ctx);
// The page that plays the Telegram bot's part when a phone number is confirmed.
void registerTelegramBotPage(DemoHttpServer& server, ServiceContext& ctx);
