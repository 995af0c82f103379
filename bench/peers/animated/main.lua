-- LÖVE peer of bench/scenes/animated: 10,000 small sprites, each moving,
-- turning and fading along the same looping keyframes as the Quovix scene.
-- As a LÖVE user writes it: Lua moves every sprite every frame and draws it
-- with love.graphics.draw, which LÖVE batches by itself (auto-batching).

package.path = love.filesystem.getSource() .. "/../common/?.lua;" .. package.path
local frameloop = require("frameloop")
local grid = require("grid")
local image
local sprites

local function Load()
    image = grid.Dot()
    sprites = grid.Sprites(function(n, s)
        s.time, s.period = 0, 1 + 0.001 * (n % 500)
        s.dx, s.dy, s.angle, s.alpha = 0, 0, 0, 1
    end)
end

-- Position and alpha run out and back over two periods, the angle one turn
-- per period, all linear.
local function Update(dt)
    for i = 1, #sprites do
        local s = sprites[i]
        local p = s.period
        s.time = (s.time + dt) % (2 * p)
        local f = s.time / p
        local out = f < 1 and f or 2 - f
        s.dx, s.dy = 40 * out, 30 * out
        s.alpha = 1 - 0.8 * out
        s.angle = 6.28 * (s.time % p) / p
    end
end

local function Draw()
    for i = 1, #sprites do
        local s = sprites[i]
        love.graphics.setColor(s.r, s.g, s.b, s.alpha)
        love.graphics.draw(image, s.x + s.dx, s.y + s.dy, s.angle, 1, 1, 1, 1)
    end
end

love.run = function()
    return frameloop.Run({ load = Load, update = Update, draw = Draw })
end
