-- LÖVE peer of bench/scenes/static: the same 10,000 still sprites.
-- By default drawn as most LÖVE code draws them, one love.graphics.draw per
-- sprite every frame (auto-batched). With the game argument --spritebatch
-- the grid goes once into a static SpriteBatch that every frame draws with
-- one call: what a LÖVE user who knows the scene never changes writes.

package.path = love.filesystem.getSource() .. "/../common/?.lua;" .. package.path
local frameloop = require("frameloop")
local grid = require("grid")
local image, batch
local sprites

local function Load(args)
    image = grid.Dot()
    sprites = grid.Sprites(function(n, s)
        s.angle, s.alpha = 0.01 * (n % 628), 0.2 + 0.8 * (n % 5) / 4
    end)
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
