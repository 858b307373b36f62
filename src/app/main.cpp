// zizuze: the game, or with --server the dedicated world server.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "app/bots.h"
#include "app/main_scene.h"
#include "app/map_reading.h"
#include "app/server.h"
#include "app/user_args.h"
#include "boot/boot.h"
#include "core/data_dir.h"
#include "core/defs.h"
#include "core/game.h"
#include "core/log.h"
#include "media/audio.h"
#include "media/res.h"
#include "net/update_sheet.h"
#include "net/updater.h"
#include "sim/phrase_book.h"
#include "three/gl/renderer.h"
#include "ui/gl_port.h"
#include "ui/kit.h"
#include "ui/touch.h"

namespace {

std::filesystem::path exe_dir(const char* argv0) {
    std::error_code ec;
    auto p = std::filesystem::canonical("/proc/self/exe", ec);
    if (ec) p = std::filesystem::absolute(argv0, ec);
    return p.parent_path();
}

} // namespace

int main(int argc, char** argv) {
    const zz::UserArgs args = zz::UserArgs::from_main(argc, argv);
    if (args.has("server")) return zz::run_server(argc, argv);
    if (args.has("bots")) return zz::run_bots(argc, argv);

    QCoreApplication::setApplicationName("zizuze");
    QCoreApplication::setApplicationVersion(
        QString::fromUtf8(zz::Defs::VERSION.data(), int(zz::Defs::VERSION.size())));
    // The scripted run mode makes, saves and plays games of its own: they live in a folder of their
    // own, removed at the end, so that no run touches the player's realm, settings or hall.
    std::optional<QTemporaryDir> scratch;
    if (args.has("test")) {
        scratch.emplace();
        if (!scratch->isValid()) {
            std::fprintf(stderr, "test: no folder of its own for the run: %s\n",
                         scratch->errorString().toLocal8Bit().constData());
            return 2;
        }
    }
    const QString user =
        scratch ? scratch->path() : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(user);

    // Before the rules, the map, the phrases and the sounds are read: an update pack kept in the
    // updates folder may take the place of the packaged data.
    const std::filesystem::path packaged = zz::DataDir::find(exe_dir(argv[0]));
    const std::filesystem::path data =
        zz::Boot::start(packaged, std::filesystem::path(user.toStdString()) / zz::update::DIR,
                        args.has("installed"))
            .root;
    // A runtime folder missing next to the program is named at start; the game then goes on
    // with what it has (a flat map without shaders/, the drawn fonts and icons, no sound).
    for (const auto& gone : zz::DataDir::missing(data))
        zz::log_line("data", gone.string() + " is missing: the game runs without the files it holds");
    zz::Res::set_root(data.string());
    zz::Phrases::set_root(data.string());

    zz::GameSetup setup;
    setup.data_dir = data;
    setup.user_dir = user.toStdString();
    setup.map_later = true;
    zz::Game game(setup);
    zz::MapReading::start(game, game.setup().data_dir);
    // A detail kept in the settings or given for this run stands; otherwise the first picture
    // is fitted to the GL below.
    const bool detail_chosen = game.settings.contains("detail") || args.has("detail");
    zz::Main::read_emulation(args, game);
    zz::K::bind(&game);

    QApplication app(argc, argv);
    if (!detail_chosen && zz::GlPort::usable()) {
        zz::Touch::software_gl = zz::gl::software_rasteriser(zz::gl::renderer_name());
        game.settings["detail"] = zz::Touch::default_detail();
    }
    zz::Touch::detail_changed();
    zz::Audio audio(&app);
    audio.attach(game.audio, game.settings);
    zz::Main scene(game, args);
    std::vector<std::string> given;
    for (int i = 1; i < argc; ++i)
        given.emplace_back(argv[i]);
    zz::Updater updater(packaged, std::filesystem::path(user.toStdString()) / zz::update::DIR,
                        zz::Boot::record(), given,
                        zz::UpdateSettings{&game.settings, [&game] { game.save_settings(); }});
    scene.set_updater(&updater);
    if (!scene.start()) return 1;
    scene.show();
    return app.exec();
}
