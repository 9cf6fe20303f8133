// FaceCamera: turns a board that stands in the world (a world-space canvas) to be read from a camera.
// A world canvas shows its front to a camera looking along the canvas's forward axis, so the board
// takes the camera's own rotation: it lies square to the view and upright with it, never mirrored.
#pragma once

#include "engine/camera/Camera.h"
#include "engine/core/Transform.h"

namespace game {

inline void FaceCamera(engine::Transform& board, const engine::Camera& camera) {
  board.SetRotation(camera.transform().rotation());
}

}  // namespace game
