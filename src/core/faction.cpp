/*
 * Builds, for every record type here, the table that lists its stored members for whatever walks
 * them. Each table is a function-local static, built on the first call to fields() and handed out
 * by const reference after that, so callers share one copy. The lord view's table comes from a
 * template, because the same members also appear in Faction's table through inheritance.
 */
#include "core/faction.h"

namespace zz {

const Fields<Mod>& Mod::fields() {
    static const Fields<Mod> f{ZZ_FIELD(Mod, r), ZZ_FIELD(Mod, v), ZZ_FIELD(Mod, d), ZZ_FIELD(Mod, t)};
    return f;
}

const Fields<Lie>& Lie::fields() {
    static const Fields<Lie> f{ZZ_FIELD(Lie, id),   ZZ_FIELD(Lie, t), ZZ_FIELD(Lie, k),
                               ZZ_FIELD(Lie, that), ZZ_FIELD(Lie, c), ZZ_FIELD(Lie, found),
                               ZZ_FIELD(Lie, how)};
    return f;
}

// A claim that is not a dictionary states nothing; a lie of no kind counts as a deed.
void Lie::normalize() {
    // An array, string or null as the claim is replaced by an empty object, so later lookups by
    // key have an object to work on. An object is kept as it is, and so is a kind that isn't
    // empty, even an unfamiliar one.
    if (!c.is_object()) c = Var::object();
    if (k.empty()) k = "deed";
}

const Fields<TalkEntry>& TalkEntry::fields() {
    static const Fields<TalkEntry> f{ZZ_FIELD(TalkEntry, k), ZZ_FIELD(TalkEntry, t), ZZ_FIELD(TalkEntry, p)};
    return f;
}

// The lord view's keys, for the view itself and flat on a faction record.
template <class C> static Fields<C> lord_view_fields() {
    // C is the class whose table is being made: LordView itself, or Faction, which inherits these
    // members. A member added to LordView must be listed here to reach either table. The key is a
    // separate string, so renaming a member leaves its key alone unless the string is changed too.
    return {field_in<C, &LordView::mods>("mods"),         field_in<C, &LordView::gifts>("gifts"),
            field_in<C, &LordView::vassal_t>("vassal_t"), field_in<C, &LordView::weary>("weary"),
            field_in<C, &LordView::car_t>("car_t"),       field_in<C, &LordView::spy_t>("spy_t"),
            field_in<C, &LordView::warn_t>("warn_t"),     field_in<C, &LordView::intel_t>("intel_t"),
            field_in<C, &LordView::intel_on>("intel_on"), field_in<C, &LordView::turned>("turned"),
            field_in<C, &LordView::met>("met"),           field_in<C, &LordView::last_kind>("last_kind"),
            field_in<C, &LordView::due>("due"),           field_in<C, &LordView::wronged_t>("wronged_t"),
            field_in<C, &LordView::lies>("lies"),         field_in<C, &LordView::fibs>("fibs"),
            field_in<C, &LordView::lied>("lied"),         field_in<C, &LordView::caught_t>("caught_t"),
            field_in<C, &LordView::talk>("talk"),         field_in<C, &LordView::talk_t>("talk_t"),
            field_in<C, &LordView::fam_t>("fam_t"),       field_in<C, &LordView::quiet_t>("quiet_t"),
            field_in<C, &LordView::owes>("owes"),         field_in<C, &LordView::wrote_t>("wrote_t")};
}

const Fields<LordView>& LordView::fields() {
    static const Fields<LordView> f = lord_view_fields<LordView>();
    return f;
}

const Fields<TimedOrder>& TimedOrder::fields() {
    static const Fields<TimedOrder> f{ZZ_FIELD(TimedOrder, k),  ZZ_FIELD(TimedOrder, src),
                                      ZZ_FIELD(TimedOrder, t),  ZZ_FIELD(TimedOrder, mode),
                                      ZZ_FIELD(TimedOrder, at), ZZ_FIELD(TimedOrder, until)};
    return f;
}

const Fields<BetrayalPlot>& BetrayalPlot::fields() {
    static const Fields<BetrayalPlot> f{ZZ_FIELD(BetrayalPlot, vs), ZZ_FIELD(BetrayalPlot, t),
                                        ZZ_FIELD(BetrayalPlot, src), ZZ_FIELD(BetrayalPlot, at)};
    return f;
}

const Fields<Faction>& Faction::fields() {
    using F = Faction;
    // The lambda runs once, when the static is initialised, so the joined table can be const.
    static const Fields<F> f = [] {
        Fields<F> own{
            ZZ_FIELD(F, id),     ZZ_FIELD(F, kind),     ZZ_FIELD(F, name),     ZZ_FIELD(F, ruler),
            ZZ_FIELD(F, pers),   ZZ_FIELD(F, cult),     ZZ_FIELD(F, c1),       ZZ_FIELD(F, c2),
            ZZ_FIELD(F, arms),   ZZ_FIELD(F, res),      ZZ_FIELD(F, alive),    ZZ_FIELD(F, ai_t),
            ZZ_FIELD(F, aop),    ZZ_FIELD(F, power),    ZZ_FIELD(F, capital),  ZZ_FIELD(F, atk_cd),
            ZZ_FIELD(F, dead_t), ZZ_FIELD(F, mood),     ZZ_FIELD(F, temper),   ZZ_FIELD(F, bal_cd),
            ZZ_FIELD(F, broken), ZZ_FIELD(F, broken_t), ZZ_FIELD(F, feint_cd), ZZ_FIELD(F, foe),
            ZZ_FIELD(F, foe_t),  ZZ_FIELD(F, hire_cd),  ZZ_FIELD(F, joint_cd), ZZ_FIELD(F, muster_cd),
            ZZ_FIELD(F, opp),    ZZ_FIELD(F, opp_t),    ZZ_FIELD(F, orders),   ZZ_FIELD(F, plot),
            ZZ_FIELD(F, spy_cd)};
        const Fields<F> view = lord_view_fields<F>();
        // The view's entries follow Faction's own on the same level, with no nested object. The
        // two sets share no key now, and a new member on either side must keep it so.
        own.insert(own.end(), view.begin(), view.end());
        return own;
    }();
    return f;
}

} // namespace zz
