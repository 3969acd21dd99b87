#pragma once
// The small notice shown while the program closes.
#include <QWidget>

class TShutdownNotice : public QWidget {
    Q_OBJECT
public:
    explicit TShutdownNotice(QWidget *parent = nullptr);
    // Shows the notice centred on a window and paints it at once.
    void ShowOver(QWidget *window);
};
