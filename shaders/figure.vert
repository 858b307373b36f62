// Figures: every vertex moves by the piece it belongs to. The mesh carries the part id and pivot
// height (uv2) and the joint pair (uv); the instance carries the walk phase (or the reload), the
// swing phase, the fall or flinch, and the draw or climb (i_custom); the material says how the
// weapon is wielded. Nothing is posed on the processor.
// A material's build of the program may fix its mount, weapon style or guard as constants.
#ifdef F_MOUNTED
const float mounted = F_MOUNTED;
#else
uniform float mounted;
#endif
#ifdef F_STYLE
const float style = F_STYLE;
#else
uniform float style;
#endif
#ifdef F_GUARD
const float guard = F_GUARD;
#else
uniform float guard;
#endif
uniform float gait, grip;
out vec3 v_wp;
out vec3 v_n;
out vec4 v_col;
flat out float v_var;

const float SHX = 0.24, UPPER = 0.28, FORE = 0.27;

struct Xf {
    mat3 r;
    vec3 t;
};
Xf xf_id() { return Xf(mat3(1.0), vec3(0.0)); }
Xf xf_about(mat3 r, vec3 c) { return Xf(r, c - r * c); }
Xf xf_then(Xf a, Xf b) { return Xf(b.r * a.r, b.r * a.t + b.t); } // a first, then b
mat3 rotx(float a) { float c = cos(a), s = sin(a); return mat3(1, 0, 0, 0, c, s, 0, -s, c); }
mat3 roty(float a) { float c = cos(a), s = sin(a); return mat3(c, 0, -s, 0, 1, 0, s, 0, c); }
mat3 rotz(float a) { float c = cos(a), s = sin(a); return mat3(c, s, 0, -s, c, 0, 0, 0, 1); }

// The shortest turn taking unit vector f onto unit vector t.
mat3 swing_m(vec3 f, vec3 t) {
    float cs = dot(f, t);
    if (cs < -0.9995) return mat3(1, 0, 0, 0, -1, 0, 0, 0, -1);
    vec3 k = cross(f, t);
    mat3 kx = mat3(0.0, k.z, -k.y, -k.z, 0.0, k.x, k.y, -k.x, 0.0);
    return cs * mat3(1.0) + kx + outerProduct(k, k) / (1.0 + cs);
}

// An arm reaching for hand offset h from its shoulder S: where the hand comes (the arm cannot
// stretch past its length nor fold closer than 0.1 m).
vec3 hand_at(vec3 S, vec3 h) {
    float ln = max(length(h), 0.0001);
    return S + (h / ln) * clamp(ln, 0.1, UPPER + FORE - 0.006);
}

// The map of one piece of that arm, the elbow turned by sw from its lowest place, the held item
// pointing along d: piece 0 the upper arm, 1 the forearm, 2 the item. A software GL works out
// every branch for every vertex, so only the one turn the vertex's piece needs is made.
Xf arm_piece(vec3 S, vec3 h, float sw, vec3 d, int piece) {
    float ln = max(length(h), 0.0001);
    vec3 dir = h / ln;
    float dist = clamp(ln, 0.1, UPPER + FORE - 0.006);
    vec3 H = S + dir * dist;
    float a = (UPPER * UPPER - FORE * FORE + dist * dist) / (2.0 * dist);
    float r = sqrt(max(UPPER * UPPER - a * a, 0.0));
    vec3 dn = vec3(0.0, -1.0, 0.0) + dir * dir.y;
    dn = length(dn) > 0.05 ? normalize(dn) : vec3(0.0, 0.0, -1.0);
    vec3 E = S + dir * a + (dn * cos(sw) + cross(dir, dn) * sin(sw)) * r;
    vec3 eo = S - vec3(0.0, UPPER, 0.0), wo = S - vec3(0.0, UPPER + FORE, 0.0);
    vec3 f = piece == 2 ? vec3(0.0, 1.0, 0.0) : vec3(0.0, -1.0, 0.0);
    vec3 t = piece == 0 ? E - S : piece == 1 ? H - E : d;
    mat3 m = swing_m(f, normalize(t));
    vec3 from = piece == 0 ? S : piece == 1 ? eo : wo, to = piece == 0 ? S : piece == 1 ? E : H;
    return Xf(m, to - m * from);
}

// A blow's angle: from ready up to the top of the back swing, down to the blow at half, and back.
float blow(float g, float ready, float top, float hit) {
    if (g < 0.35) return mix(ready, top, smoothstep(0.0, 0.35, g));
    if (g < 0.5) return mix(top, hit, (g - 0.35) / 0.15);
    return mix(hit, ready, smoothstep(0.5, 1.0, g));
}

void main() {
    int part = int(a_uv2.x + 0.5);
    float piv = a_uv2.y, ja = a_uv.x, jb = a_uv.y;
    float walk = i_custom.x, sg = i_custom.y, fall = i_custom.z, dw = i_custom.w;
    // A mesh drawn outside a batch (the settlement's cattle and horses) has all four at zero:
    // it stands still.
    if (i_custom == vec4(0.0)) {
        walk = -1.0;
        sg = -1.0;
    }
    bool walking = walk >= 0.0;
    float reload = walk < -1.0 ? clamp(-1.0 - walk, 0.0, 1.0) : 0.0;
    bool swinging = sg >= 0.0;
    bool climbing = dw > 1.5;
    float draw = climbing ? 0.0 : clamp(dw, 0.0, 1.0);
    int st = int(style + 0.5);
    float ph = 6.2831853 * walk;
    float cl = 6.2831853 * (walking ? walk : fract(u_time * 0.7));
    // The figure's place in its batch: its place in the buffer, or, for a batch whose buffer holds
    // only some of its figures (those in view, near or far), 2 + its place in the colour's alpha.
    float place = i_col.a > 1.5 ? floor(i_col.a - 2.0 + 0.5) : float(gl_InstanceID);
    v_var = fract(sin(place * 12.9898 + 4.1) * 43758.5453);

    Xf x = xf_id();
    float amp = gait > 0.5 ? 0.5 : 0.4, arm_amp = gait > 0.5 ? 0.2 : 0.34;
    // Most pieces turn about x at one joint (a2 about c2), some at two (a knee or an elbow first,
    // a1 about c1): each branch picks only the angles, and the turns are made once below, since a
    // software GL works out every branch for every vertex. The other pieces set their map in x.
    bool turned = false, two = false;
    float a1 = 0.0, a2 = 0.0;
    vec3 c1 = vec3(0.0), c2 = vec3(0.0);

    if (mounted > 1.5) {
        // Siege engines: the throwing arm and the ram's beam.
        if (part == 12) {
            bool treb = piv > 2.0;
            float cocked = treb ? -2.45 : -1.1, loosed = treb ? 0.0 : 0.15, over = treb ? 0.6 : 0.15;
            float a = cocked;
            if (reload > 0.0)
                a = mix(cocked, loosed, reload);
            else if (swinging)
                a = sg < 0.5 ? mix(cocked, over, pow(smoothstep(0.0, 0.5, sg), 2.0)) : mix(over, loosed, smoothstep(0.5, 1.0, sg));
            turned = true;
            a2 = a;
            c2 = vec3(0.0, piv, 0.0);
        } else if (part == 13 && swinging) {
            turned = true;
            a2 = sg < 0.3 ? mix(0.0, 0.2, smoothstep(0.0, 0.3, sg))
               : sg < 0.5 ? mix(0.2, -0.25, (sg - 0.3) / 0.2) : mix(-0.25, 0.0, smoothstep(0.5, 1.0, sg));
            c2 = vec3(0.0, 2.7, 0.0);
        }
    } else if (part == 5 || part == 6 || part == 20 || part == 21) {
        // Horse and cow legs: diagonal pairs in step, lower legs folding as they come forward.
        float side = a_pos.x > 0.0 ? 0.0 : 3.14159;
        float off = (part == 5 || part == 20) ? side : side + 3.14159;
        float sw = walking ? sin(ph + off) : 0.0;
        float fold = walking ? max(0.0, cos(ph + off)) : 0.0;
        bool front = part == 5 || part == 20;
        turned = true;
        a2 = (front ? -0.42 : 0.38) * sw;
        c2 = vec3(0.0, piv, jb);
        if (part == 20 || part == 21) {
            two = true;
            a1 = (front ? 0.9 : -0.7) * fold;
            c1 = vec3(0.0, ja, front ? 0.5 : -0.62);
        }
    } else if (part == 22) {
        turned = true;
        a2 = walking ? 0.06 * sin(2.0 * ph) : 0.03 * sin(u_time * 0.9 + v_var * 6.0);
        c2 = vec3(0.0, piv, jb);
    } else if (part == 23) {
        x = xf_about(rotz(0.16 * sin(u_time * 1.7 + v_var * 6.28)) * rotx(0.1), vec3(0.0, piv, jb));
    } else if (part == 11) {
        // Banner cloth: a ripple running out from the pole.
        float f = clamp((-a_pos.z - 0.15) / 1.15, 0.0, 1.0);
        float w = sin(u_time * 3.0 - f * 5.0 + v_var * 6.28) * 0.09 * f;
        x = Xf(mat3(1.0), vec3(w, 0.0, 0.0));
    } else if (part == 1 || part == 2 || part == 14 || part == 15) {
        float s = (part == 1 || part == 14) ? -1.0 : 1.0; // left leg forward on the upswing
        float th = 0.0, bend = 0.0;
        if (climbing) {
            float k = sin(cl + (s < 0.0 ? 0.0 : 3.14159));
            th = -0.75 - 0.45 * k;
            bend = 1.1 + 0.35 * k;
        } else if (walking && mounted < 0.5) {
            th = s * amp * sin(ph);
            bend = 0.85 * max(0.0, -s * cos(ph));
        }
        turned = true;
        c2 = vec3(0.0, piv, 0.0);
        if (part == 1 || part == 2) {
            a2 = th * ja;
        } else {
            two = true;
            a1 = bend * jb;
            c1 = vec3(0.0, ja, 0.0);
            a2 = th * jb;
        }
    } else if (part == 3 || part == 4 || part == 18 || part == 19 || (part >= 24 && part <= 27) || part == 29) {
        bool left = part == 3 || part == 18 || part == 25 || part == 26 || part == 27 || part == 29;
        vec3 Sr = vec3(-SHX, ja, 0.0), Sl = vec3(SHX, ja, 0.0);
        // The right hand's pose.
        bool rp = false;
        vec3 hr = vec3(0.0, -0.55, 0.0), dr = vec3(0.0, 1.0, 0.0);
        float swr = -0.5;
        if (climbing) {
            rp = true;
            hr = vec3(0.08, 0.18 + 0.16 * sin(cl), 0.3);
        } else if (st == 4 && reload > 0.0) {
            rp = true;
            hr = vec3(0.12, -0.38, 0.22);
            dr = normalize(vec3(0.0, -1.0, 0.35));
        } else if (st == 4 && (draw > 0.0 || swinging)) {
            rp = true;
            hr = vec3(0.16, -0.08, 0.24);
            dr = vec3(0.0, 0.0, 1.0);
            swr = -0.9;
        } else if (swinging && st == 1) {
            rp = true;
            hr = vec3(0.1, -0.3, 0.0 + 0.26 * sin(3.14159 * sg));
            dr = normalize(vec3(0.0, 0.07, 1.0));
            swr = -0.4;
        } else if (swinging && st == 7) {
            rp = true;
            hr = vec3(0.06, -0.38, 0.08 + 0.12 * sin(3.14159 * sg));
            dr = normalize(vec3(0.04, 0.03, 1.0));
        } else if (swinging && st != 3) {
            rp = true;
            float phi = st == 2 ? blow(sg, 1.3, 2.5, -0.2) : st == 5 ? blow(sg, 1.4, 2.7, 0.4) : blow(sg, 1.2, 2.4, -0.4);
            float rad = st == 2 ? 0.36 : 0.44, lead = st == 2 ? 0.4 : 0.55;
            hr = vec3(st == 2 ? 0.16 : 0.05, 0.0, 0.0) + rad * vec3(0.0, sin(phi - lead), cos(phi - lead));
            dr = st == 5 ? vec3(0.0, sin(phi - 1.3), cos(phi - 1.3)) : vec3(0.0, sin(phi), cos(phi));
            swr = -0.7;
        }
        // The left hand's pose: a bow held out, a second grip on the haft, a raised shield.
        bool lp = false;
        vec3 hl = vec3(0.0, -0.55, 0.0), dl = vec3(0.0, 1.0, 0.0);
        float swl = 0.5, pull = 0.0;
        if (climbing) {
            lp = true;
            hl = vec3(-0.08, 0.18 + 0.16 * sin(cl + 3.14159), 0.3);
        } else if (st == 3 && draw > 0.0) {
            lp = true;
            hl = vec3(-0.05, 0.04, 0.54);
            dl = normalize(vec3(0.12, 1.0, 0.0));
            swl = 1.2;
            pull = 0.52 * draw;
        } else if (rp && (st == 1 || st == 2 || st == 4)) {
            lp = true;
            float along = st == 4 ? (reload > 0.0 ? 0.2 : 0.3) : grip;
            hl = hand_at(Sr, hr) + dr * along - Sl;
            swl = 0.7;
        } else if (guard > 0.5 && (swinging || fall < 0.0)) {
            lp = true;
            hl = vec3(-0.08, -0.3, 0.3);
            swl = 0.8;
        }
        if (st == 3 && draw > 0.0 && !climbing) {
            // The drawing hand holds the nock, pulled back along the bow's own frame.
            vec3 wo = Sl - vec3(0.0, UPPER + FORE, 0.0);
            Xf bow = arm_piece(Sl, hl, swl, dl, 2);
            vec3 nock = bow.r * (wo + vec3(0.0, 0.03, -0.15 - pull)) + bow.t;
            rp = true;
            hr = nock - Sr + vec3(0.0, 0.03, 0.0);
            swr = -1.2;
            dr = vec3(0.0, 1.0, 0.0);
        }
        if (left ? lp : rp) {
            int piece = (part == 3 || part == 4) ? 0 : (part == 18 || part == 19 || part == 29) ? 1 : 2;
            x = arm_piece(left ? Sl : Sr, left ? hl : hr, left ? swl : swr, left ? dl : dr, piece);
            if (part == 26 || part == 27) x = xf_then(Xf(mat3(1.0), vec3(0.0, 0.0, -pull)), x);
        } else if (walking && mounted < 0.5) {
            float s = left ? 1.0 : -1.0;
            float k = (!left && (st == 1 || st == 7)) ? 0.3 : 1.0;
            turned = true;
            a2 = s * arm_amp * k * sin(ph);
            c2 = vec3(0.0, ja, 0.0);
            if (part == 18 || part == 19 || part >= 24) {
                two = true;
                a1 = -0.25 * k * max(0.0, s * sin(ph));
                c1 = vec3(0.0, ja - UPPER, 0.0);
            }
        }
    }
    if (turned) {
        Xf j = xf_about(rotx(a2), c2);
        x = two ? xf_then(xf_about(rotx(a1), c1), j) : j;
    }

    // A flinch leans the upper body back; a man on foot falls backward or forward (by the
    // instance's place in its batch). The two never come together, so they share one turn.
    bool upper = part == 3 || part == 4 || (part >= 16 && part <= 19) || part >= 24;
    float h = fract(0.618034 * place + 0.137);
    float e = fall * fall;
    float fs = h > 0.35 ? -1.0 : 1.0; // backward or forward
    mat3 lean = rotx(fall < 0.0 ? 0.35 * fall : fs * 1.5708 * e);
    if (fall < 0.0 && upper && mounted < 1.5) x = xf_then(x, xf_about(lean, vec3(0.0, piv, 0.0)));

    // Walking bob, and the horse's rise and fall under its rider.
    if (walking && mounted < 0.5 && !climbing) x = xf_then(x, Xf(mat3(1.0), vec3(0.0, -0.03 * abs(sin(ph)), 0.0)));
    if (walking && mounted > 0.5 && mounted < 1.5) x = xf_then(x, Xf(mat3(1.0), vec3(0.0, 0.035 * sin(2.0 * ph), 0.0)));
    if (walking && mounted > 1.5) x = xf_then(x, Xf(mat3(1.0), vec3(0.0, 0.012 * sin(4.0 * ph), 0.0)));

    // The fall.
    if (fall > 0.0) {
        if (mounted > 1.5) {
            x = xf_then(x, Xf(rotz(0.12 * e), vec3(0.0, -0.12 * e, 0.0)));
        } else if (mounted > 0.5) {
            float s = h > 0.5 ? 1.0 : -1.0; // toward -x or +x
            x = xf_then(x, Xf(rotz(s * 1.5708 * e), vec3(s * 0.45 * e, 0.3 * e, 0.0)));
        } else {
            x = xf_then(x, Xf(lean, vec3(0.0, 0.15 * e, -fs * 0.2 * e)));
        }
    }

    vec3 p = x.r * a_pos + x.t;
    vec3 n = x.r * a_nrm;
    mat4 m = u_model * instance_matrix();
    vec4 wp = m * vec4(p, 1.0);
    v_wp = wp.xyz;
    v_n = normal_to_world(m, n);
    v_col = a_col;
    gl_Position = u_proj * u_view * wp;
}
