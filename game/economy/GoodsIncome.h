// GoodsIncome: how many trade goods a find pays. The captain's Income upgrade, which sits above the
// goods, sets these and plays this role (game/core/Role.h); without it a find pays what the scene gave.
#pragma once

namespace game {

class GoodsIncome {
 public:
  virtual ~GoodsIncome() = default;
  virtual int GoodsPerFish() const = 0;
  virtual int GoodsPerMeal() const = 0;
  virtual int GoodsPerBarrel() const = 0;
};

}  // namespace game
