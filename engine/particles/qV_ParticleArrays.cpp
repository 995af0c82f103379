/*
 * Column storage for one emitter's particles: push_back splits a particle across the columns,
 * indexing puts a copy back together, KeepFlagged compacts every column in place, and Shift moves
 * positions. Every column must stay the same length, because size() reads only age.
 */
#include "engine/particles/qV_ParticleArrays.h"

#include <algorithm>

void qV_ParticleArrays::clear() {
    // ForEachColumn also reaches birth, link and serial, so no column keeps stale entries.
    ForEachColumn([](auto& column) { column.clear(); });
}

void qV_ParticleArrays::push_back(const qV_Particle& p) {
    age.push_back(p.age);
    life.push_back(p.life);
    direction.push_back(p.direction);
    gravitySpeed.push_back(p.gravitySpeed);
    x.push_back(p.x);
    y.push_back(p.y);
    scaleX.push_back(p.scaleX);
    scaleY.push_back(p.scaleY);
    angle.push_back(p.angle);
    rotation.push_back(p.rotation);
    speedAccX.push_back(p.speedAccX);
    speedAccY.push_back(p.speedAccY);
    alpha.push_back(p.alpha);
    red.push_back(p.red);
    green.push_back(p.green);
    blue.push_back(p.blue);
    // Birth data and link state travel as grouped structs, one entry per particle like the float
    // columns.
    birth.push_back({p.offset, p.factorX, p.factorY});
    link.push_back({p.linked, p.nextLinkTime, p.linkPeriod, p.linkTarget});
    serial.push_back(p.serial);
}

qV_Particle qV_ParticleArrays::operator[](size_t i) const {
    qV_Particle p;
    p.age = age[i];
    p.life = life[i];
    p.direction = direction[i];
    p.gravitySpeed = gravitySpeed[i];
    p.x = x[i];
    p.y = y[i];
    p.scaleX = scaleX[i];
    p.scaleY = scaleY[i];
    p.angle = angle[i];
    p.rotation = rotation[i];
    p.speedAccX = speedAccX[i];
    p.speedAccY = speedAccY[i];
    p.alpha = alpha[i];
    p.red = red[i];
    p.green = green[i];
    p.blue = blue[i];
    p.offset = birth[i].offset;
    p.factorX = birth[i].factorX;
    p.factorY = birth[i].factorY;
    p.linked = link[i].linked;
    p.nextLinkTime = link[i].nextLinkTime;
    p.linkPeriod = link[i].linkPeriod;
    p.linkTarget = link[i].target;
    p.serial = serial[i];
    return p;
}

void qV_ParticleArrays::KeepFlagged(const std::vector<uint8_t>& keep) {
    // The kept particles as runs (the dead are mostly the oldest, at the
    // front), moved run by run in each column.
    runs_.clear();
    // keep must hold at least size() flags. For example, keep 0,0,1,1,0,1 gives runs {2,2} and
    // {5,1}; each column copies [2,4) to 0 and [5,6) to 2, then resizes to 3.
    const size_t n = size();
    for (size_t i = 0; i < n;) {
        if (!keep[i]) {
            ++i;
            continue;
        }
        const size_t first = i;
        while (i < n && keep[i])
            ++i;
        runs_.push_back({first, i - first});
    }
    ForEachColumn([&](auto& column) {
        size_t kept = 0;
        for (const Run& run : runs_) {
            // A run already in place needs no copy. Since kept never exceeds run.first, each copy
            // moves toward the front, and std::copy handles that overlap.
            if (run.first != kept)
                std::copy(column.begin() + static_cast<std::ptrdiff_t>(run.first),
                          column.begin() + static_cast<std::ptrdiff_t>(run.first + run.count),
                          column.begin() + static_cast<std::ptrdiff_t>(kept));
            kept += run.count;
        }
        column.resize(kept);
    });
}

void qV_ParticleArrays::Shift(float dx, float dy) {
    // Only positions move; every other column stays as it is.
    for (float& v : x)
        v += dx;
    for (float& v : y)
        v += dy;
}
