#pragma once
// A generator that holds a plane of its own, as a room does, and counts the
// restarts it receives; its restart restarts its plane.
#include <memory>

#include "tarnwick/scene/Scene.h"
#include "tarnwick/support/TestGenerator.h"

namespace tarnwick_test {

class TestRoom : public TestGenerator {
public:
    tarnwick::TarnwickScene inner;
    int                     restarts = 0;
    int                     prepares = 0;

    tarnwick::TarnwickScene* nested_scene() override { return &inner; }
    void                     restart() override {
        ++restarts;
        inner.restart();
    }
    void prepare_caches() override {
        ++prepares;
        inner.prepare_caches();
    }
    void collect_nested(std::vector<tarnwick::TarnwickEntity*>& out) override { inner.collect_all_entities(out); }
};

// a plain generator that counts its restarts
class CountingGenerator : public TestGenerator {
public:
    int  restarts = 0;
    void restart() override {
        ++restarts;
        TestGenerator::restart();
    }
};

} // namespace tarnwick_test
