// Helpers shared by the dialog tests: widget lookup by object name and a catcher that closes
// message boxes (they run their own event loop) and remembers what they showed.
#ifndef DIALOG_TEST_SUPPORT_H
#define DIALOG_TEST_SUPPORT_H

#include <QAbstractButton>
#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

template <typename T> T *child(QObject *parent, const char *name)
{
    return parent->findChild<T *>(QString::fromLatin1(name));
}

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon;
    QWidget *parent;
    bool modal;
};

class MessageBoxCatcher : public QObject {
public:
    MessageBoxCatcher()
    {
        timer.setInterval(20);
        connect(&timer, &QTimer::timeout, this, [this] { closeBoxes(); });
        timer.start();
    }

    QList<SeenBox> seen;

private:
    void closeBoxes()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box || !box->isVisible() || handled.contains(box))
                continue;
            handled.append(box);
            seen.append({ box->windowTitle(), box->text(), box->standardButtons(), box->icon(), box->parentWidget(),
                box->isModal() });
            if (QAbstractButton *yes = box->button(QMessageBox::Yes))
                yes->click();
            else
                box->reject();
        }
    }

    QTimer timer;
    QList<QPointer<QMessageBox>> handled;
};

#endif
