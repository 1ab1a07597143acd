#pragma once
// Transforms, camera, projection and lights as free functions on the current
// graphics `g`. Camera and projection changes flush what `g` has collected
// (its own rule, not these functions'). While `g` is null they do nothing and
// the coordinate queries answer 0.
namespace velumo {

void pushMatrix();
void popMatrix();
void resetMatrix();
void printMatrix();
void translate(float x, float y, float z = 0.0f);
void rotate(float angle);
void rotate(float angle, float x, float y, float z);
void rotateX(float angle);
void rotateY(float angle);
void rotateZ(float angle);
void scale(float s);
void scale(float x, float y);
void scale(float x, float y, float z);
float modelX(float x, float y, float z);
float modelY(float x, float y, float z);
float modelZ(float x, float y, float z);
float screenX(float x, float y, float z = 0.0f);
float screenY(float x, float y, float z = 0.0f);
float screenZ(float x, float y, float z = 0.0f);

void beginCamera();
void endCamera();
void camera();
void camera(float eye_x, float eye_y, float eye_z, float center_x, float center_y, float center_z, float up_x,
            float up_y, float up_z);
void frustum(float left, float right, float bottom, float top, float near, float far);
void ortho();
void ortho(float left, float right, float bottom, float top, float near, float far);
void perspective();
void perspective(float fovy, float aspect, float near, float far);
void printCamera();
void printProjection();

void lights();
void noLights();
void ambientLight(float r, float g, float b, float x = 0.0f, float y = 0.0f, float z = 0.0f);
void directionalLight(float r, float g, float b, float nx, float ny, float nz);
void pointLight(float r, float g, float b, float x, float y, float z);
void spotLight(float r, float g, float b, float x, float y, float z, float nx, float ny, float nz, float angle,
               float concentration);
void lightFalloff(float constant, float linear, float quadratic);
void lightSpecular(float r, float g, float b);
void ambient(float r, float g, float b);
void specular(float r, float g, float b);
void emissive(float r, float g, float b);
void shininess(float s);

} // namespace velumo
