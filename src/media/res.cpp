// Res: pictures and fonts. A file compiled into the program (":/path") is taken first, then the
// file of that path under the packaged data folder.
#include <map>

#include <QFile>
#include <QFontDatabase>

#include "media/res.h"

namespace zz {

namespace {

QString imported(const std::string& path) {
    return ":/" + QString::fromStdString(path);
}

QString raw(const std::string& path) {
    const QString rel = QString::fromStdString(path);
    if (Res::root().empty() || rel.startsWith('/') || rel.startsWith(":/")) return rel;
    return QString::fromStdString(Res::root()) + "/" + rel;
}

QByteArray read_all(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Decoders by extension, compared in lower case; anything else is not an image we read.
const char* format_of(const std::string& path) {
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos) return nullptr;
    const QString ext = QString::fromStdString(path.substr(dot + 1)).toLower();
    if (ext == "png") return "PNG";
    if (ext == "jpg" || ext == "jpeg") return "JPEG";
    if (ext == "webp") return "WEBP";
    return nullptr;
}

std::map<std::string, std::shared_ptr<const QImage>>& image_cache() {
    static std::map<std::string, std::shared_ptr<const QImage>> cache;
    return cache;
}

} // namespace

std::shared_ptr<const QImage> Res::image(const std::string& path) {
    // Keyed by where the file is looked for, so a changed data folder is looked at afresh.
    const std::string key = root() + "|" + path;
    auto& cache = image_cache();
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    std::shared_ptr<const QImage> out;
    if (const char* fmt = format_of(path)) {
        for (const QString& p : {imported(path), raw(path)}) {
            if (p.startsWith(":/:/")) continue;
            const QByteArray bytes = read_all(p);
            if (bytes.isEmpty()) continue;
            QImage img;
            if (img.loadFromData(bytes, fmt) && !img.isNull()) {
                out = std::make_shared<const QImage>(std::move(img));
                break;
            }
        }
    }
    cache[key] = out;
    return out;
}

std::optional<QPixmap> Res::texture(const std::string& path, bool mipmaps) {
    // The shared image stays untouched: QImage copies on write.
    const auto img = image(path);
    if (!img) return std::nullopt;
    QImage copy = *img;
    // Premultiplied pixels scale smoothly when drawn smaller, which is what mipmaps are for here.
    if (mipmaps && copy.format() != QImage::Format_ARGB32_Premultiplied)
        copy = copy.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return QPixmap::fromImage(copy);
}

std::optional<QFont> Res::font(const std::string& path) {
    for (const QString& p : {imported(path), raw(path)}) {
        if (p.startsWith(":/:/")) continue;
        const QByteArray bytes = read_all(p);
        if (bytes.isEmpty()) continue;
        const int id = QFontDatabase::addApplicationFontFromData(bytes);
        if (id < 0) continue;
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) continue;
        QFont f(families.front());
        return f;
    }
    return std::nullopt;
}

} // namespace zz
