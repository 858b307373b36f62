#version 330 core
// The sea: a painted wash of deep and shallow water from two scales of noise, with faint
// wind ripples that show as the view closes in.
uniform sampler2D noise_tex;
uniform vec2 offset;
uniform float zoom;
uniform vec2 view_size;
uniform float detail;
uniform float time;
in vec2 v_uv;
out vec4 frag;

void main() {
    vec2 screen = v_uv * view_size;
    vec2 w = (screen - offset) / zoom;
    vec4 big = texture(noise_tex, w / 1400.0);
    vec4 mid = texture(noise_tex, w / 260.0 + vec2(time * 0.002, 0.0));
    vec3 deep = vec3(0.54, 0.70, 0.70);
    vec3 shallow = vec3(0.66, 0.79, 0.77);
    vec3 c = mix(deep, shallow, smoothstep(0.25, 0.75, big.r));
    c += (mid.g - 0.5) * 0.035;
    // Ripples: thin bright crests along a wavy direction, only from close in.
    vec4 warp = texture(noise_tex, w / 90.0);
    float phase = dot(w, vec2(0.45, 0.18)) + warp.r * 14.0 + mid.r * 9.0 + time * 0.6;
    float crest = smoothstep(0.95, 0.995, sin(phase) * 0.5 + 0.5) * smoothstep(0.45, 0.7, warp.g);
    c += crest * 0.035 * detail;
    // A grain like paper, in screen pixels but fixed to the map, so that a pan carries it along.
    vec4 fine = texture(noise_tex, (screen - offset) / 256.0);
    c *= 0.985 + 0.03 * fine.b;
    frag = vec4(c, 1.0);
}
