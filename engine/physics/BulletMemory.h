// Bullet's heap for this process: size-class free lists under Bullet's allocation hook, so
// the memory Bullet frees and takes again every step (broadphase nodes of bodies falling
// asleep and waking) is reused instead of going back to the system allocator.
#pragma once

namespace engine::detail {

// Installs the allocator once, before the first Bullet object is made.
void UseBulletMemoryPool();

}  // namespace engine::detail
