#pragma once
// The application object: an error escaping any event handler ends in the central handler
// instead of ending the program.
#include <QApplication>

class TJibApplication : public QApplication {
    Q_OBJECT
public:
    TJibApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
