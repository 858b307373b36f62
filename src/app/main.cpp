// zizuze: the game, or with --server the dedicated world server.
#include <cstdio>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>

#include "app/user_args.h"
#include "core/defs.h"

int main(int argc, char** argv) {
    const zz::UserArgs args = zz::UserArgs::from_main(argc, argv);
    if (args.has("server")) {
        QCoreApplication app(argc, argv);
        std::printf("St Corvellan's Zizuze %s: the world server is not built yet.\n", zz::Defs::VERSION.data());
        return 0;
    }
    QApplication app(argc, argv);
    QMainWindow win;
    win.setWindowTitle("St Corvellan's Zizuze");
    auto* label = new QLabel(QString("St Corvellan's Zizuze %1\n\nThe title screen is not built yet.")
                                 .arg(QString::fromLatin1(zz::Defs::VERSION.data(), int(zz::Defs::VERSION.size()))));
    label->setAlignment(Qt::AlignCenter);
    win.setCentralWidget(label);
    win.resize(1280, 720);
    win.show();
    return app.exec();
}
