"""PNG previews of regions.json for a person to judge: the whole map and a few close-ups."""

import os

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from matplotlib.collections import LineCollection, PolyCollection  # noqa: E402

from shapes import project  # noqa: E402

COUNTRY_FILL = {"ENG": "#e8d9a8", "WLS": "#d6e0a0", "SCT": "#d9c9b0", "IRE": "#c9dcae",
                "MAN": "#e0c8c8", "CHI": "#e0c8c8"}

# name, (lat, lon) of the view's centre, half-width in map units, show village names
VIEWS = [
    ("wales", (52.35, -3.8), 190, True),
    ("hebrides", (57.4, -6.4), 230, True),
    ("london", (51.5, -0.1), 90, True),
    ("ulster", (54.65, -6.8), 170, True),
    ("lake_district", (54.5, -3.05), 45, True),
]


def _draw(ax, data, detail):
    regs = data["regions"]
    ax.set_facecolor("#9fc3cf")
    polys, cols = [], []
    for f in data["foreign"]:
        polys.append(f["poly"])
        cols.append("#cfc7ae")
    for r in regs:
        for p in r["polys"]:
            polys.append(p)
            cols.append(COUNTRY_FILL[r["country"]])
    ax.add_collection(PolyCollection(polys, facecolors=cols, edgecolors="none"))
    lakes = [l["poly"] for l in data.get("lakes", [])]
    ax.add_collection(PolyCollection(lakes, facecolors="#9fc3cf", edgecolors="#1e2a30", linewidths=0.45))
    isles = [i for l in data.get("lakes", []) for i in l.get("isles", [])]
    ax.add_collection(PolyCollection(isles, facecolors="#d8cfa8", edgecolors="#1e2a30", linewidths=0.3))
    ax.add_collection(LineCollection([rp["pts"] for rp in data["ripples"]], colors="#35586a",
                                     linewidths=0.3, alpha=0.5))
    ax.add_collection(LineCollection([s[:2] and [s[:2], s[2:]] for s in data.get("roads", [])],
                                     colors="#8a4b1c", linewidths=0.5 if detail else 0.35))
    lines = []
    for b in data["borders"]:
        lines += b["lines"]
    ax.add_collection(LineCollection(lines, colors="#5a3a1a", linewidths=0.6 if detail else 0.4))
    coast = []
    for r in regs:
        coast += r["coast_lines"]
    ax.add_collection(LineCollection(coast, colors="#1e2a30", linewidths=0.7 if detail else 0.45))
    t = data.get("trees", [])
    if t:
        ax.scatter(t[0::3], t[1::3], s=0.6 if detail else 0.15, c="#3d6b2a", linewidths=0)
    sx, sy = [], []
    for r in regs:
        for v in r.get("villages", []):
            ax.plot(v["pos"][0], v["pos"][1], "o", ms=2.2 if detail else 0.8, color="#222")
            if detail:
                ax.text(v["pos"][0] + 1.5, v["pos"][1], v["name"], fontsize=4.5, color="#222")
        for s in r.get("spots", []):
            ax.plot(s["pos"][0], s["pos"][1], "o", ms=2.2 if detail else 0.8, mfc="none",
                    mec="#555", mew=0.4)
        for s in r.get("sites", []):
            ax.plot(s["pos"][0], s["pos"][1], "^", ms=2.5 if detail else 1.0, color="#7a4aa0")
        if r["port_pos"]:
            ax.plot([r["port_pos"][0], r["sea_pos"][0]], [r["port_pos"][1], r["sea_pos"][1]],
                    "-", color="#1050a0", lw=0.5)
        for d in r["deco"] if detail else []:
            ax.text(d[1], d[2], d[0][0], fontsize=3.5, color="#666", ha="center", va="center")
        sx.append(r["seat_pos"][0])
        sy.append(r["seat_pos"][1])
        ax.text(r["label_pos"][0], r["label_pos"][1], r["name"].upper(), fontsize=5 if detail else 2.6,
                ha="center", va="center", color="#4a2a0a", alpha=0.8)
        if detail:
            ax.text(r["seat_pos"][0] + 2, r["seat_pos"][1] - 2, r["seat"], fontsize=5.5,
                    color="#a01010", weight="bold")
    ax.scatter(sx, sy, s=9 if detail else 3, c="#c01010", marker="s", linewidths=0, zorder=5)
    for lb in data["labels"]:
        ax.text(lb["pos"][0], lb["pos"][1], lb["text"], fontsize=lb["size"] / (5 if not detail else 2.5),
                rotation=-lb["rot"] * 57.2958, ha="center", va="baseline", color="#1e3338", alpha=0.6)


def render(data, outdir):
    os.makedirs(outdir, exist_ok=True)
    x0, y0, x1, y1 = data["bounds"]
    w, h = x1 - x0, y1 - y0
    fig = plt.figure(figsize=(w / 200, h / 200), dpi=200, facecolor="#9fc3cf")
    ax = fig.add_axes([0, 0, 1, 1])
    _draw(ax, data, False)
    ax.set_xlim(x0, x1)
    ax.set_ylim(y1, y0)
    ax.set_aspect("equal")
    ax.axis("off")
    fig.savefig(os.path.join(outdir, "map.png"), facecolor=fig.get_facecolor())
    plt.close(fig)
    # The offset of map units from projected units: seat of any region as a reference.
    ref = data["regions"][0]
    from shapes import project_latlon  # noqa: E402
    import table  # noqa: E402
    here = os.path.dirname(os.path.abspath(__file__))
    seat_ll = {r["id"]: r["seat_latlon"] for r in table.load(os.path.join(here, "regions.txt"))}
    px, py = project_latlon(seat_ll[ref["id"]])
    ox, oy = ref["seat_pos"][0] - px, ref["seat_pos"][1] - py
    for name, ll, half, _ in VIEWS:
        cx, cy = project(ll[1], ll[0])
        cx += ox
        cy += oy
        fig = plt.figure(figsize=(8, 8), dpi=150, facecolor="#9fc3cf")
        ax = fig.add_axes([0, 0, 1, 1])
        _draw(ax, data, True)
        ax.set_xlim(cx - half, cx + half)
        ax.set_ylim(cy + half, cy - half)
        ax.set_aspect("equal")
        ax.axis("off")
        fig.savefig(os.path.join(outdir, name + ".png"), facecolor=fig.get_facecolor())
        plt.close(fig)
