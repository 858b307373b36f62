#pragma once
// Guide: the Lord's Handbook, the game's own help. A window with a column of topics and the page
// of the chosen one; most pages explain a part of the game and show tables read live from the
// rules, so the numbers on a page are always those the game plays by. Static functions only; the
// window keeps its topic in its own closures. Any screen that can lay a window over itself hosts it.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <QPointer>
#include <QString>
#include <QWidget>

namespace zz {

class Box;
class Game;
class GameScreen;
class KButton;

// A screen the handbook's window opens over.
struct GuideHost {
    QPointer<QWidget> screen;
    Game* game = nullptr;
    std::function<void(QWidget* root, bool closable)> open_modal;
    std::function<void(QWidget* root)> close_modal;
};

class Guide {
public:
    struct Topic {
        std::string_view id;
        std::string_view label;
    };
    static constexpr Topic TOPICS[] = {
        {"start", "First Steps"},
        {"map", "The Map"},
        {"town", "Your Towns"},
        {"buildings", "Buildings"},
        {"goods", "Goods & Gold"},
        {"sites", "Sites & Gold Veins"},
        {"wilds", "Finds & Outlaw Camps"},
        {"soldiers", "Soldiers"},
        {"castle", "Zizuze & Walls"},
        {"battles", "Battles"},
        {"lords", "Lords & Letters"},
        {"ranks", "Honour & Rank"},
        {"away", "Time Away"},
        {"online", "Playing Online"},
        {"keys", "Keys"},
        {"credits", "Credits & Licences"},
    };
    // The width paragraphs wrap at, in units.
    static constexpr int WIDTH = 1150;

    // A small round "i" that opens the handbook on a topic.
    static KButton* info_button(GameScreen* gs, const std::string& topic, int size = 30);
    static KButton* info_button(const GuideHost& host, const std::string& topic, int size = 30);
    // Opens the handbook on a topic; one not in the list opens "start".
    static void open(GameScreen* gs, const std::string& topic = "start");
    static void open(const GuideHost& host, const std::string& topic = "start");
    // The game screen as a host, and any plain screen (the title) whose windows are laid over it
    // and closed by Esc.
    static GuideHost host_of(GameScreen* gs);
    static GuideHost host_on(QWidget* screen, Game* game);
    // Whether a topic has a page in this world (Time Away alone, Playing Online online).
    static bool listed(const Game* g, std::string_view topic);

    // The first-steps checklist.
    struct Step {
        QString goal;
        bool done = false;
        QString hint;
    };
    static std::vector<Step> steps(const Game& g);

    // --- building a page ---------------------------------------------------------------------------
    using Cell = std::variant<QString, QWidget*>;
    struct Col {
        QString head;
        int width = 0;
    };
    static void _h(Box* page, const QString& text);
    static void _sub(Box* page, const QString& text);
    static void _p(Box* page, const QString& text);
    static void _b(Box* page, const QString& text, const std::string& icon = "");
    static void _tip(Box* page, const QString& text);
    // The width of each column of a table, in units: the open ones share what the page has left.
    static std::vector<int> _widths(const std::vector<Col>& cols);
    static void _table(Box* page, const std::vector<Col>& cols, const std::vector<std::vector<Cell>>& rows,
                       int size = 15);
    // 12345 as "12,345".
    static QString _thousands(long long n);
    // Fills the page of a topic; go switches the window to another topic.
    static void _page(Box* page, const std::string& topic, const Game* g,
                      const std::function<void(const std::string&)>& go);

    // --- the pages ---------------------------------------------------------------------------------
    static void _start(Box* page, const Game* g, const std::function<void(const std::string&)>& go);
    static void _keys(Box* page);
    static void _credits(Box* page);
    static void _map(Box* page);
    static void _town(Box* page);
    static void _buildings(Box* page);
    static void _goods(Box* page);
    static void _sites(Box* page);
    static void _wilds(Box* page);
    static void _soldiers(Box* page, const Game* g);
    static void _castle(Box* page);
    static void _battles(Box* page);
    static void _lords(Box* page, const Game* g);
    static void _ranks(Box* page, const Game* g);
    static void _away(Box* page);
    static void _online(Box* page, const Game* g);
    // The "Needs" cell of a soldier's row.
    static QString _needs(std::string_view unit);
};

} // namespace zz
