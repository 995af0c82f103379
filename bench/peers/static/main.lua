-- LÖVE peer of bench/scenes/static: the same 10,000 still sprites.
-- By default drawn as most LÖVE code draws them, one love.graphics.draw per
-- sprite every frame (auto-batched). With the game argument --spritebatch
-- the grid goes once into a static SpriteBatch that every frame draws with
-- one call: what a LÖVE user who knows the scene never changes writes.

package.path = love.filesystem.getSource() .. "/../common/?.lua;" .. package.path
local frameloop = require("frameloop")

local COLUMNS, ROWS = 100, 100
local image, batch
local sprites = {}

local function Load(args)
    local pixels = love.image.newImageData(2, 2)
    pixels:mapPixel(function() return 1, 1, 1, 1 end)
    image = love.graphics.newImage(pixels)
    for n = 0, COLUMNS * ROWS - 1 do
        local column, row = n % COLUMNS, math.floor(n / COLUMNS)
        sprites[#sprites + 1] = {
            x = 8 + column * 9.6, y = 6 + row * 7.2, angle = 0.01 * (n % 628),
            r = 0.5 + 0.5 * column / (COLUMNS - 1), g = 0.5 + 0.5 * row / (ROWS - 1), b = 1,
            alpha = 0.2 + 0.8 * (n % 5) / 4,
        }
    end
    for _, a in ipairs(args) do
        if a == "--spritebatch" then
            batch = love.graphics.newSpriteBatch(image, #sprites, "static")
            for _, s in ipairs(sprites) do
                batch:setColor(s.r, s.g, s.b, s.alpha)
                batch:add(s.x, s.y, s.angle, 1, 1, 1, 1)
            end
        end
    end
end

local function Draw()
    if batch then
        love.graphics.setColor(1, 1, 1, 1)
        love.graphics.draw(batch)
        return
    end
    for i = 1, #sprites do
        local s = sprites[i]
        love.graphics.setColor(s.r, s.g, s.b, s.alpha)
        love.graphics.draw(image, s.x, s.y, s.angle, 1, 1, 1, 1)
    end
end

love.run = function()
    return frameloop.Run({ load = Load, draw = Draw })
end
