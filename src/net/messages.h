/*
 * Holds compile-time constants and two small lookups, so that a server can judge an incoming
 * message and answer it without building strings. known_type() settles whether a message type is
 * known, the limits bound its fields, a Refusal turns a request down, and a Kick goes with the end
 * of the connection. Kicks and refusals pair a short code for the program with a sentence for the
 * player. Several entries share one code, so the sentence can say more than the code does. The
 * texts are views of string literals, which live as long as the program.
 */
#pragma once
// The catalogue of the protocol's messages other than the views: the field limits a server reads
// them with, the connection states that accept them, and every refusal code, kick reason and text.
#include <string_view>

namespace zz::msg {

// Connection states.
inline constexpr int HANDSHAKE = 0;  // TCP accepted, WebSocket handshake running
inline constexpr int WAIT_HELLO = 1; // WebSocket open, waiting for "hello"
inline constexpr int HELLO_DONE = 2; // hello done, not logged in
// The four states are numbered in the order a connection gets through them, 0 to 3, so a larger
// number means further along.
inline constexpr int LOGGED_IN = 3;

// Field limits, in characters.
inline constexpr std::size_t NAME_LEN = 40;
inline constexpr std::size_t PASS_MAX = 200;
inline constexpr std::size_t TOKEN_MAX = 200;
inline constexpr std::size_t CODE_MAX = 20;
inline constexpr std::size_t OS_MAX = 24;
inline constexpr std::size_t DEED_NAME_MAX = 48;
inline constexpr std::size_t ID_MAX = 48;
inline constexpr std::size_t ACCOUNT_MAX = 40;
// This limit and the next bound the value of a number, not the length of a text, hence long long
// where the lengths are size_t.
inline constexpr long long PROTO_MAX = 1000000;
// The largest value of a 32-bit signed int, so a number held to this limit does not overflow an
// int at the upper end.
inline constexpr long long NUM_MAX = 2147483647;

// A kick: the reason, its text and the WebSocket close status that follows.
struct Kick {
    // Not unique: "slow", "rate", "update" and "admin" each stand in two entries that differ in
    // their text.
    std::string_view why;
    std::string_view msg;
    // 1000 is a normal closure, 1008 a policy violation. The value has to agree with
    // close_status() for the same reason: "takeover" gives 1000 in both places.
    int close;
};
inline constexpr Kick KICK_SLOW_ENTER{"slow", "You took too long to enter. Please try again.", 1008};
inline constexpr Kick KICK_SLOW_OUT{"slow", "Your connection is too slow to keep up with the world.", 1008};
inline constexpr Kick KICK_IDLE{"idle",
                                "Nothing was heard from your game for a long while, so it was closed.", 1008};
inline constexpr Kick KICK_RATE{"rate", "Your game sent far too much at once, so it was closed.", 1008};
inline constexpr Kick KICK_TRIES{"rate", "Too many tries. Please wait a little and try again.", 1008};
inline constexpr Kick KICK_RUBBISH{
    "rubbish", "Your game said something the world could not understand. Please update it.", 1008};
inline constexpr Kick KICK_BUSY{"busy", "There are too many games open from your home just now.", 1008};
// This kick and the next share the reason "update", so only the text tells the player which side
// is the older one and whether to update or to wait.
inline constexpr Kick KICK_UPDATE_GAME{
    "update",
    "Your game is older than this world. Please update St Corvellan's Zizuze to "
    "the newest version, then come back.",
    1008};
inline constexpr Kick KICK_UPDATE_WORLD{
    "update",
    "This world is older than your game. Please wait a little while: the world will soon be updated.", 1008};
inline constexpr Kick KICK_TAKEOVER{
    "takeover", "You have entered the world from another place, so this game was closed.", 1000};
inline constexpr Kick KICK_LOGOUT{"logout", "Fare you well. The world will be here when you come back.",
                                  1000};
inline constexpr Kick KICK_GONE{"gone", "Your account has been removed. Fare you well.", 1000};
inline constexpr Kick KICK_RETIRED{"admin", "Your lord has been retired from this world.", 1000};
inline constexpr Kick KICK_ADMIN{"admin", "The keeper of this world has sent you away for a while.", 1000};
inline constexpr Kick KICK_SHUTDOWN{"shutdown",
                                    "The world is resting for a short while. Please come back soon.", 1000};

// The close status after a kick of this reason: a normal close for the orderly ends, a policy
// close for the rest.
constexpr int close_status(std::string_view why) {
    // "logout" matches and gives 1000; "idle" matches nothing and gives 1008. An empty reason
    // counts as an orderly end. A reason not named here falls to 1008, so a new orderly kick needs
    // a place in this list as well as 1000 in its own entry.
    return why.empty() || why == "shutdown" || why == "logout" || why == "gone" || why == "takeover" ||
                   why == "admin"
               ? 1000
               : 1008;
}

// Refusals: a code and its text.
struct Refusal {
    // The same code can carry another text by request: "bad_name" asks for a name and password
    // under "auth", but for a name from the list under "lord".
    std::string_view code;
    std::string_view msg;
};
// Any request of the account service.
inline constexpr Refusal ERR_RATE{"rate", "Patience - the gate is still looking at your last request."};
// Shares the code "rate" with ERR_RATE, though here the cause is the crowd and not this one
// player's pace; whatever acts on the code alone treats the two alike.
inline constexpr Refusal ERR_SERVICE_BUSY{
    "rate", "Many folk are knocking at the gate just now. Please try again in a moment."};
inline constexpr Refusal ERR_SERVICE_DOWN{"server",
                                          "The gate is shut for a moment - the keepers of the rolls are "
                                          "busy. Please try again in a little while."};
// "auth".
inline constexpr Refusal AUTH_BAD_TOKEN{"bad_token", "Please log in again."};
inline constexpr Refusal AUTH_BAD_LOGIN{"bad_login", "Please give a name and a password."};
inline constexpr Refusal AUTH_BAD_NAME{"bad_name", "Please give a name and a password."};
inline constexpr Refusal AUTH_NAME_FILTERED{"bad_name", "Please choose another log-in name."};
inline constexpr Refusal AUTH_BAD_EMAIL{"bad_email", "That does not look like an e-mail address."};
// Borrows its text, so rewording ERR_SERVICE_DOWN changes this refusal too, and that constant has
// to stay declared above this line.
inline constexpr Refusal AUTH_BAD_ACCOUNT{"server", ERR_SERVICE_DOWN.msg};
inline constexpr Refusal AUTH_FULL{"full",
                                   "Your lord would gladly return, but this world has no free village for "
                                   "him just now. Please try again later."};
// An "auth" that succeeds for an account whose lord the world no longer holds.
inline constexpr std::string_view AUTH_LORD_LOST =
    "The rolls of this world no longer hold your lord: the world was set back to an earlier day "
    "after your lord was made. Please choose your lord anew.";
// "reset".
inline constexpr Refusal RESET_BAD_NAME{"bad_name", "Please give your log-in name."};
inline constexpr Refusal RESET_BAD_EMAIL{"bad_email", "That does not look like an e-mail address."};
inline constexpr Refusal RESET_BAD_CODE{"bad_code", "Please give the code and a new password."};
inline constexpr std::string_view RESET_DONE = "Your password is changed. Log in with it now.";
// "account".
inline constexpr Refusal ACCOUNT_BAD_EMAIL{"bad_email", "That does not look like an e-mail address."};
inline constexpr Refusal ACCOUNT_BAD_LOGIN{"bad_login", "Please give your password."};
inline constexpr Refusal ACCOUNT_WEAK{"weak_password", "Please give your old password and a new one."};
inline constexpr std::string_view EMAIL_SAVED = "Your e-mail address is saved, in scrambled form.";
inline constexpr std::string_view EMAIL_REMOVED = "Your e-mail address has been taken away.";
// "lord".
inline constexpr Refusal LORD_HAS_LORD{"has_lord", "You already have a lord in this world."};
inline constexpr Refusal LORD_BAD_NAME{"bad_name", "Please choose a name from the list."};
inline constexpr Refusal LORD_BAD_HOUSE{"bad_house", "Please choose a house from the list."};
inline constexpr Refusal LORD_BAD_ARMS{"bad_arms",
                                       "Please choose your arms from the colours and emblems offered."};
inline constexpr Refusal LORD_BAD_REGION{"bad_region", "Please choose a shire from the map."};
inline constexpr Refusal LORD_NAME_TAKEN{
    "name_taken", "Another lord already bears that name and house. Please choose another."};
inline constexpr Refusal LORD_ARMS_TAKEN{"arms_taken",
                                         "Those arms are already borne by another. Please change a "
                                         "colour or the emblem."};
inline constexpr Refusal LORD_FULL{"full", "This world is full just now. Please try again later."};
// "res".
inline constexpr Refusal RES_BAD{"bad", "That deed could not be understood."};
inline constexpr Refusal RES_NO_LORD{"no_lord", "Make your lord first."};
inline constexpr Refusal RES_RATE{"rate", "Not so fast - one thing at a time."};
inline constexpr Refusal RES_ERROR{"error", "Something went wrong."};

// Whether a message type is in the catalogue (anything else is rubbish in every state).
constexpr bool known_type(std::string_view t) {
    // The match is exact and minds case: "ping" is found, "Ping" and an empty text are not. The
    // headings "auth", "reset", "account" and "res" used above are not in the list and give false.
    // A new message type needs an entry here before it counts as known.
    for (std::string_view k : {"hello", "signup", "login", "resume", "reset_ask", "reset_do", "logout",
                               "password", "delete_account", "email_set", "lord", "cmd", "look", "ping"})
        if (t == k) return true;
    return false;
}

} // namespace zz::msg
