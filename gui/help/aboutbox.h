#pragma once
// "About": the program's version and build, and the libraries it runs on with their licences.
#include <QDialog>

class QTableWidget;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);
    QTableWidget *LibrariesGrid;
};
