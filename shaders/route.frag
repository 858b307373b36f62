#version 330 core
// Marching dashes along a leg, or a solid arrowhead, in a premultiplied colour. A leg's pixel is
// covered by min(1, reach - |across|) times min(1, its distance inside the dash it lies by and
// inside the leg's cut ends, plus half a pixel); a head's by its distance inside the nearest of
// its edges plus half a pixel, edge by edge (so that its sharp tip does not grow).
uniform vec4 colour;
uniform float reach;
uniform float on;
uniform float period;
uniform float phase;
uniform int solid;
in vec4 v_dist; // along, across, inside the start, inside the end; or the three edges
out vec4 frag;
void main() {
    float cov;
    if (solid == 1) {
        vec3 e = clamp(v_dist.xyz + 0.5, 0.0, 1.0);
        cov = e.x * e.y * e.z;
    } else {
        float cw = min(1.0, reach - abs(v_dist.y));
        // How far past the start of its dash (dash k begins k period - phase along).
        float x = v_dist.x + phase;
        float local = x - floor(x / period) * period;
        float cl = max(min(local + 0.5, on + 0.5 - local), local - period + 0.5);
        cl = min(cl, min(v_dist.z + 0.5, v_dist.w + 0.5));
        cov = clamp(cw, 0.0, 1.0) * clamp(cl, 0.0, 1.0);
    }
    if (cov <= 0.0) discard;
    frag = colour * cov;
}
