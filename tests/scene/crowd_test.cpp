// A seed's scene holds at most `mostobjects` objects at once, since a frame's objects are told
// apart by a bit each: of a crowd, those that enter while the scene is full give way, and an
// object still counts on the moment it leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "scene/objects.h"

namespace {

using scene::mostobjects;
using scene::SceneObject;

SceneObject present(int enter, int leave) {
  SceneObject object{};
  object.enter = enter;
  object.leave = leave;
  return object;
}

std::vector<int> entries(const std::vector<SceneObject>& objects) {
  std::vector<int> moments(objects.size());
  std::transform(objects.begin(), objects.end(), moments.begin(),
                 [](const SceneObject& object) { return object.enter; });
  return moments;
}

// `mostobjects` enter at moments 0, 1, ... and stay until 100, then the crowd goes on.
std::vector<SceneObject> fullscene() {
  std::vector<SceneObject> objects;
  objects.reserve(mostobjects);
  for (int k = 0; k < static_cast<int>(mostobjects); ++k) {
    objects.push_back(present(k, 100));
  }
  return objects;
}

TEST(Crowd, ThoseEnteringAFullSceneGiveWay) {
  std::vector<SceneObject> objects = fullscene();
  std::vector<int> expected = entries(objects);
  for (int k = 0; k < 8; ++k) {
    objects.push_back(present(static_cast<int>(mostobjects) + k, 200));
  }
  objects.push_back(present(101, 150));  // all the others have left
  expected.push_back(101);
  scene::keepwithin(objects);
  EXPECT_EQ(entries(objects), expected);
}

TEST(Crowd, AnObjectStillCountsOnTheMomentItLeaves) {
  std::vector<SceneObject> objects = fullscene();
  objects.front().leave = 40;
  objects.push_back(present(40, 90));  // the first is there still
  objects.push_back(present(41, 90));  // it has gone
  scene::keepwithin(objects);
  ASSERT_EQ(objects.size(), mostobjects + 1);
  EXPECT_EQ(objects.back().enter, 41);
}

}  // namespace
