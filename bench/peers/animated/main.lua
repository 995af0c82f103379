-- LÖVE peer of bench/scenes/animated: 10,000 small sprites, each moving,
-- turning and fading along the same looping keyframes as the Quovix scene.
-- As a LÖVE user writes it: Lua moves every sprite every frame and draws it
-- with love.graphics.draw, which LÖVE batches by itself (auto-batching).

package.path = love.filesystem.getSource() .. "/../common/?.lua;" .. package.path
local frameloop = require("frameloop")

local COLUMNS, ROWS = 100, 100
local image
local sprites = {}

local function Load()
    local pixels = love.image.newImageData(2, 2)
    pixels:mapPixel(function() return 1, 1, 1, 1 end)
    image = love.graphics.newImage(pixels)
    for n = 0, COLUMNS * ROWS - 1 do
        local column, row = n % COLUMNS, math.floor(n / COLUMNS)
        sprites[#sprites + 1] = {
            x = 8 + column * 9.6, y = 6 + row * 7.2, time = 0,
            period = 1 + 0.001 * (n % 500),
            r = 0.5 + 0.5 * column / (COLUMNS - 1), g = 0.5 + 0.5 * row / (ROWS - 1), b = 1,
            dx = 0, dy = 0, angle = 0, alpha = 1,
        }
    end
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
