#!/usr/bin/env python3
"""Lists every #include that runs against the layer arrows, and every raw GL call of a screen; prints
nothing and exits 0 when there is none.

A file's layer is the folder it lies in under src/ (or tests/, whose fixtures count as the
world's own). An include of "layer/file.h" must name a layer the file's layer may reach; the
world's layers (core, sim, battle) and their tests never include Qt.

    python3 tools/check_layers.py [root]
"""
import os
import re
import sys

WORLD = {"core", "sim", "battle"}

# The arrows: each layer and the layers it may include besides itself.
MAY_INCLUDE = {
    "core": WORLD,
    "sim": WORLD,
    "battle": WORLD,
    "net": WORLD,
    "boot": WORLD | {"net"},
    "media": WORLD,
    "art": WORLD,
    "three": WORLD | {"art", "media"},
    "ui": WORLD | {"three", "art", "media"},
    "app": WORLD | {"net", "boot", "media", "art", "three", "ui"},
}
LAYERS = set(MAY_INCLUDE)
QT_FREE = WORLD

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
QT_HEADER = re.compile(r"^(Qt\w*(/|$)|Q[A-Z]\w*$|Q[A-Z]\w*\.h$|q\w+\.h$)")
# The 3D layer takes plain data and callbacks and knows no widget or window: its screens live in
# ui. Widget headers are those of the QtWidgets and QtOpenGLWidgets modules.
WIDGET_MODULES = ("QtWidgets", "QtOpenGLWidgets")
NO_WIDGETS = {"three"}


def widget_names():
    names = set()
    for base in ("/usr/include/x86_64-linux-gnu/qt6", "/usr/include/aarch64-linux-gnu/qt6", "/usr/include/qt6"):
        for module in WIDGET_MODULES:
            folder = os.path.join(base, module)
            if os.path.isdir(folder):
                names.update(n for n in os.listdir(folder) if n.startswith("Q") and "." not in n)
    # Without the headers at hand, the common ones.
    return names or {"QWidget", "QApplication", "QPushButton", "QLabel", "QOpenGLWidget", "QMainWindow", "QDialog"}


# The screens draw GL only through the renderer (three/gl): they hold a GL control and its context,
# never GL functions, programs, textures, buffers or framebuffers of their own.
NO_RAW_GL = {"ui"}
GL_HEADERS = re.compile(r"^(QtOpenGL/.*|QtGui/qopengl(functions|extrafunctions)?\.h|"
                        r"QOpenGL(Functions|ExtraFunctions)\w*|qopengl\w*\.h|GL/.*|GLES\d*/.*|EGL/.*|"
                        r"epoxy/.*|glad/.*)$")
GL_ALLOWED = {"qopenglwidget.h", "qopenglcontext.h"}
GL_CALL = re.compile(r"\b(gl[A-Z]\w*\s*\(|GL_[A-Z0-9_]+\b)")


def gl_module_names():
    names = set()
    for base in ("/usr/include/x86_64-linux-gnu/qt6", "/usr/include/aarch64-linux-gnu/qt6", "/usr/include/qt6"):
        folder = os.path.join(base, "QtOpenGL")
        if os.path.isdir(folder):
            names.update(n for n in os.listdir(folder) if n.startswith("Q") and "." not in n)
    return names or {"QOpenGLShaderProgram", "QOpenGLTexture", "QOpenGLBuffer", "QOpenGLFramebufferObject",
                     "QOpenGLVertexArrayObject", "QOpenGLTextureBlitter", "QOpenGLShader", "QOpenGLPaintDevice"}


# The 3D layer builds from plain records that the screens read out of the world: it never reaches
# for the whole world object.
NO_WORLD_OBJECT = {"three"}
WORLD_OBJECT = "core/game.h"

WIDGETS = widget_names()
GL_NAMES = gl_module_names() - {"QtOpenGLDepends"}
SOURCES = (".h", ".hpp", ".cpp", ".cc", ".inl")


def layer_of(rel):
    """The layer whose rules bind the file at rel (a path from the root), or None."""
    parts = rel.split("/")
    if len(parts) >= 3 and parts[0] == "src" and parts[1] in LAYERS:
        return parts[1]
    if len(parts) >= 3 and parts[0] == "tests":
        if parts[1] in LAYERS:
            return parts[1]
        if parts[1] == "fixtures":
            return "core"
    return None


def breaches(root):
    found = []
    for top in ("src", "tests"):
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith(SOURCES):
                    continue
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                layer = layer_of(rel)
                if layer is None:
                    continue
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            if layer in NO_RAW_GL:
                                code = line.split("//", 1)[0]
                                call = GL_CALL.search(code)
                                if call:
                                    found.append(f"{rel}:{number}: {layer} calls GL ({call.group(1).rstrip('( ')}): "
                                                 f"a screen draws GL through the renderer in three/gl")
                            continue
                        kind, target = m.groups()
                        why = judge(layer, kind, target)
                        if why:
                            found.append(f"{rel}:{number}: {layer} includes {kind}{target}"
                                         f"{'>' if kind == '<' else kind}: {why}")
    return found


def judge(layer, kind, target):
    if kind == "<":
        if layer in QT_FREE and QT_HEADER.match(target):
            return f"{layer} is free of Qt"
        module = target.split("/", 1)[0]
        if layer in NO_WIDGETS and (module in WIDGET_MODULES or target in WIDGETS):
            return f"{layer} knows no widget: 3D screens belong in ui"
        if layer in NO_RAW_GL and target.rsplit("/", 1)[-1] not in GL_ALLOWED and (
                GL_HEADERS.match(target) or target.rsplit("/", 1)[-1] in GL_NAMES):
            return f"{layer} does no raw GL: it draws through the renderer in three/gl"
        return None
    if layer in NO_WORLD_OBJECT and target == WORLD_OBJECT:
        return f"{layer} takes plain records, not the whole world: the screen reads {WORLD_OBJECT}"
    head = target.split("/", 1)[0]
    if "/" not in target or head not in LAYERS or head == layer:
        return None
    if head not in MAY_INCLUDE[layer]:
        allowed = ", ".join(sorted(MAY_INCLUDE[layer] | {layer}))
        return f"{layer} may include only {allowed}"
    return None


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    found = breaches(os.path.abspath(root))
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
