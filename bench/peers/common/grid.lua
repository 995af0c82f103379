-- The grid of 10,000 small sprites the Quovix scenes lay out
-- (bench/scenes/common/assets/scr/mod_bench.lua), for the LÖVE scenes.

local grid = { COLUMNS = 100, ROWS = 100 }

-- Game argument --rows N: a taller grid (1,000 rows for the 100,000-sprite
-- start-up row of scripts/compare-love.sh).
local gameArgs = love.arg.parseGameArguments(arg)
for i = 1, #gameArgs - 1 do
    if gameArgs[i] == "--rows" then grid.ROWS = tonumber(gameArgs[i + 1]) or grid.ROWS end
end

-- The 2 x 2 opaque white picture every sprite shows, made here.
function grid.Dot()
    local pixels = love.image.newImageData(2, 2)
    pixels:mapPixel(function() return 1, 1, 1, 1 end)
    return love.graphics.newImage(pixels)
end

-- One table per sprite: place and tint, plus what more(n, sprite) adds.
function grid.Sprites(more)
    local sprites = {}
    for n = 0, grid.COLUMNS * grid.ROWS - 1 do
        local column, row = n % grid.COLUMNS, math.floor(n / grid.COLUMNS)
        local s = {
            x = 8 + column * 9.6, y = 6 + row * 7.2,
            r = 0.5 + 0.5 * column / (grid.COLUMNS - 1), g = 0.5 + 0.5 * row / (grid.ROWS - 1), b = 1,
        }
        more(n, s)
        sprites[#sprites + 1] = s
    end
    return sprites
end

return grid
