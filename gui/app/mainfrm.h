#pragma once
// The main window: it only wires the pages of the subsystems together.
#include <QMainWindow>

class TMainFrm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainFrm(QWidget *parent = nullptr);
};
