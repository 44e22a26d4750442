// Projection and view matrices for the renderer's MVP uniform, column-major as GL reads them.
// Pure maths; no GL.
#include "platform/gl/renderer.h"

#include <cmath>
#include <numbers>

// Builds column-major matrices, with element (row, column) at index column * 4 + row. The 2D path
// fills its result directly from the parallel projection. The camera path picks a parallel or
// perspective projection, builds a view from the eye, target and up vectors, and multiplies the
// two in double, narrowing to float at the end.
static const double NEAR_PLANE = 0.01;  // as raylib's default culling distances
static const double FAR_PLANE = 1000.0;

// Parallel projection of left..right, bottom..top, near..far.
static void MatrixOrtho(float out[16], double left, double right, double bottom, double top, double near, double far)
{
    for (int i = 0; i < 16; i++) out[i] = 0.0f;
    out[0] = (float)(2.0 / (right - left));
    out[5] = (float)(2.0 / (top - bottom));
    out[10] = (float)(-2.0 / (far - near));
    out[12] = (float)(-(right + left) / (right - left));
    out[13] = (float)(-(top + bottom) / (top - bottom));
    out[14] = (float)(-(far + near) / (far - near));
    out[15] = 1.0f;
}

// Passing height as bottom and 0 as top flips y: at height 600, out[5] is -2/600 and out[13] is 1,
// so y = 0 lands at +1 and y = 600 at -1.
void MatrixOrtho2D(float out[16], float width, float height)
{
    // Pixels with the origin top-left and y down.
    MatrixOrtho(out, 0.0, width, height, 0.0, -1.0, 1.0);
}

static void MatrixFrustum(double m[16], double right, double top, double near, double far)
{
    for (int i = 0; i < 16; i++) m[i] = 0.0;
    m[0] = near / right;
    m[5] = near / top;
    m[10] = -(far + near) / (far - near);
    // Puts -z into w, so the divide by w shrinks distant points; z = -near comes out at depth -1.
    m[11] = -1.0;
    m[14] = -2.0 * far * near / (far - near);
}

static void Normalise(double v[3])
{
    double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector stays zero instead of becoming NaN, as when eye equals target or up is
    // parallel to the view direction.
    if (length == 0.0) return;
    for (int i = 0; i < 3; i++) v[i] /= length;
}

static void Cross(const double a[3], const double b[3], double out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// Right-handed view from eye towards target.
static void MatrixLookAt(double m[16], Vector3 eye, Vector3 target, Vector3 up)
{
    double e[3] = { eye.x, eye.y, eye.z };
    double z[3] = { e[0] - target.x, e[1] - target.y, e[2] - target.z };
    Normalise(z);
    double u[3] = { up.x, up.y, up.z };
    double x[3];
    Cross(u, z, x);
    Normalise(x);
    double y[3];
    // Already unit length when x and z are, since they are perpendicular.
    Cross(z, x, y);
    // The axes go in as rows, the transpose that inverts a rotation.
    for (int i = 0; i < 3; i++) {
        m[i * 4 + 0] = x[i];
        m[i * 4 + 1] = y[i];
        m[i * 4 + 2] = z[i];
        m[i * 4 + 3] = 0.0;
    }
    // Moves the eye to the origin, measured along the new axes.
    m[12] = -(x[0] * e[0] + x[1] * e[1] + x[2] * e[2]);
    m[13] = -(y[0] * e[0] + y[1] * e[1] + y[2] * e[2]);
    m[14] = -(z[0] * e[0] + z[1] * e[1] + z[2] * e[2]);
    m[15] = 1.0;
}

void MatrixCamera(float out[16], Camera3D camera, float aspect)
{
    double projection[16];
    double top;
    if (camera.projection == CAMERA_ORTHOGRAPHIC) {
        float m[16];
        // Here fovy is a height in world units: 10 shows 5 above and 5 below the centre.
        top = camera.fovy / 2.0;
        MatrixOrtho(m, -top * aspect, top * aspect, -top, top, NEAR_PLANE, FAR_PLANE);
        for (int i = 0; i < 16; i++) projection[i] = m[i];
    } else {
        // Here fovy is in degrees: 90 gives tan 45° = 1, so top equals NEAR_PLANE.
        top = NEAR_PLANE * std::tan(camera.fovy * 0.5 * std::numbers::pi / 180.0);
        MatrixFrustum(projection, top * aspect, top, NEAR_PLANE, FAR_PLANE);
    }
    double view[16];
    MatrixLookAt(view, camera.position, camera.target, camera.up);
    for (int column = 0; column < 4; column++) {
        for (int row = 0; row < 4; row++) {
            double sum = 0.0;
            // Projection times view, so the view applies to a vertex first.
            for (int k = 0; k < 4; k++) sum += projection[k * 4 + row] * view[column * 4 + k];
            out[column * 4 + row] = (float)sum;
        }
    }
}
