#include "mainwindow.h"

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle("Ostrel");
    setFixedSize(640, 270);
}

MainWindow::~MainWindow() = default;
