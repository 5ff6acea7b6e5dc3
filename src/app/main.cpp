#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KRAV"));
    QMainWindow janela;
    janela.setWindowTitle(QStringLiteral("KRAV"));
    janela.resize(800, 600);
    janela.show();
    return app.exec();
}
