// Water: deep and shallow colours, ripples of the given strength, the sky in its sheen.
uniform float wave = 0.3;
uniform vec3 deep = vec3(0.07, 0.2, 0.26);
uniform vec3 shallow = vec3(0.2, 0.38, 0.4);
in vec3 v_wp;
void main() {
    vec2 p = v_wp.xz;
    float t = u_time;
    vec3 n = normalize(vec3(wave * (sin(p.x * 1.3 + t * 1.1) * 0.5 + sin(p.y * 2.1 - t * 1.4 + p.x * 0.4) * 0.35),
                            1.0, wave * (cos(p.y * 1.1 + t * 0.9) * 0.5 + cos(p.x * 1.9 + t * 1.3) * 0.35)));
    vec3 v = normalize(u_cam_pos - v_wp);
    float fres = pow(1.0 - max(dot(n, v), 0.0), 3.0);
    float mixk = 0.5 + 0.5 * sin(p.x * 0.11 + p.y * 0.07);
    vec3 base = mix(deep, shallow, mixk * 0.6);
    vec3 c = shade(base, n, v_wp, 0.2) + u_amb_top * fres * 1.6;
    frag = vec4(fogged(c, v_wp), 1.0);
}
