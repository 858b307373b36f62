#version 330 core
// The sea: a painted wash of deep and shallow water from two scales of noise, with faint
// wind ripples that show as the view closes in.
//
// Drawn in two passes. The wash stands still and is kept with the other still layers;
// its alpha is 0, so that the layers drawn over it leave their own cover in the alpha. The moving
// crests are added over the kept picture, outside the shires' land, weighted by what
// the layers above leave uncovered (1 - the kept alpha, by the blending): what they would add had
// they been drawn into the wash under those layers. That pass leaves the picture opaque.
uniform sampler2D noise_tex;
uniform vec2 offset;
uniform float zoom;
uniform vec2 view_size;
uniform float detail;
uniform float time;
// The wash's alpha: 0 where the crests are added over it, 1 from afar, where they are not.
uniform float wash_alpha;
in vec2 v_uv;
out vec4 frag;

// The two passes are two programs (CRESTS defined for the crests'): a software GL would run
// both passes' texture reads for every pixel of either were they one program with a branch.
void main() {
    vec2 screen = v_uv * view_size;
    vec2 w = (screen - offset) / zoom;
    vec4 mid = texture(noise_tex, w / 260.0 + vec2(time * 0.002, 0.0));
#ifdef CRESTS
    // Ripples: thin bright crests along a wavy direction, only from close in.
    vec4 warp = texture(noise_tex, w / 90.0);
    float calm = smoothstep(0.45, 0.7, warp.g);
    float phase = dot(w, vec2(0.45, 0.18)) + warp.r * 14.0 + mid.r * 9.0 + time * 0.6;
    float crest = smoothstep(0.95, 0.995, sin(phase) * 0.5 + 0.5) * calm;
    frag = vec4(vec3(crest * 0.035 * detail), 1.0);
#else
    vec4 big = texture(noise_tex, w / 1400.0);
    vec3 deep = vec3(0.54, 0.70, 0.70);
    vec3 shallow = vec3(0.66, 0.79, 0.77);
    vec3 c = mix(deep, shallow, smoothstep(0.25, 0.75, big.r));
    c += (mid.g - 0.5) * 0.035;
    // A grain like paper, in screen pixels but fixed to the map, so that a pan carries it along.
    vec4 fine = texture(noise_tex, (screen - offset) / 256.0);
    c *= 0.985 + 0.03 * fine.b;
    frag = vec4(c, wash_alpha);
#endif
}
