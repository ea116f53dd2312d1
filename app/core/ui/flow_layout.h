#pragma once

#include <QLayout>
#include <QList>

// Lays its items out left to right and starts a new run when the next item
// does not fit the width: the wrapped rows of filter controls and action
// buttons.
class FlowLayout : public QLayout {
public:
    FlowLayout(QWidget* parent, int spacing, int runSpacing);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    // Inserts a widget at a position among the items.
    void insertWidget(int index, QWidget* widget);

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int place(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    int m_spacing;
    int m_runSpacing;
};
