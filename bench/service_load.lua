-- wrk script of the service load benchmark (bench/service_load.sh).
-- WORDVANE_LOAD_ROUTE: "mix" (info, translations, pack downloads, state, load and save over
-- WORDVANE_LOAD_ACCOUNTS accounts), "sync" (its state, load and save requests alone, in the same
-- proportions) or one of "info", "dictionary", "state", "load" for the
-- comparison with the minimal server, or "wrong" (state requests with a wrong token). Every answer is checked; done() prints "bad answers: N".

local route = os.getenv("WORDVANE_LOAD_ROUTE") or "mix"
local accounts = tonumber(os.getenv("WORDVANE_LOAD_ACCOUNTS") or "10000")
local app = os.getenv("WORDVANE_LOAD_APP") or "com.FernquillGames.WordvaneMulti"
local token = os.getenv("WORDVANE_LOAD_TOKEN")
-- The logins are this prefix and a number from 1 to WORDVANE_LOAD_ACCOUNTS.
local login = os.getenv("WORDVANE_LOAD_LOGIN") or "user"
local languages = os.getenv("WORDVANE_LOAD_LANGUAGES") or "en/es"
local phrases = os.getenv("WORDVANE_LOAD_PHRASES") or "Hello,Thank you"
local packs = {}
for id in string.gmatch(os.getenv("WORDVANE_LOAD_PACKS") or "", "[^,]+") do
  packs[#packs + 1] = id
end

local threads = {}
local counter = 1

function setup(thread)
  thread:set("id", #threads + 1)
  threads[#threads + 1] = thread
end

local form = { ["Content-Type"] = "application/x-www-form-urlencoded" }
local boundary = "wordvaneloadboundary"
local multipart = { ["Content-Type"] = "multipart/form-data; boundary=" .. boundary }

local function field(name, value, file)
  local disposition = 'Content-Disposition: form-data; name="' .. name .. '"'
  if file then
    disposition = disposition .. '; filename="level.dat"\r\nContent-Type: application/octet-stream'
  end
  return "--" .. boundary .. "\r\n" .. disposition .. "\r\n\r\n" .. value .. "\r\n"
end

local payload = string.rep("s", 600)

function init(args)
  math.randomseed(id * 7919 + os.time())
  bad = 0
  -- Save counters grow with the clock, so a later save of an item normally wins; a save
  -- overtaken by a higher counter is answered "1", which is a correct answer too.
  counter = (os.time() % 1000000) * 1000
end

local function credentials(account)
  return "login=" .. login .. account .. "&token=" .. token
end

local function build(kind)
  local account = math.random(accounts)
  if kind == "info" then
    return "info", wrk.format("POST", "/wordvanemulti/info/0", form, "")
  elseif kind == "dictionary" then
    return "dictionary", wrk.format("POST", "/dictionary/info/" .. languages, form, "phrases=" .. phrases)
  elseif kind == "pack" then
    return "pack", wrk.format("POST", "/wordvanemulti/base/" .. app .. "/" .. packs[math.random(#packs)], form, "")
  elseif kind == "state" then
    return "state", wrk.format("POST", "/wordvanemulti/user/state", form, credentials(account))
  elseif kind == "wrong" then
    return "wrong", wrk.format("POST", "/wordvanemulti/user/state", form,
      "login=" .. login .. account .. "&token=" .. string.rep("0", 32))
  elseif kind == "load" then
    local item = (math.random(3) - 1) * 100
    return "load", wrk.format("POST", "/wordvanemulti/user/load", form, credentials(account) .. "&level=" .. item)
  else
    counter = counter + 1
    local item = (math.random(3) - 1) * 100
    local body = field("login", login .. account) .. field("token", token) .. field("level", tostring(item))
      .. field("iter", tostring(counter)) .. field("data", payload, true) .. "--" .. boundary .. "--\r\n"
    return "save", wrk.format("POST", "/wordvanemulti/user/save", multipart, body)
  end
end

-- Roughly what one app session sends: the info request and translations at start, a pack now
-- and then, and sync (state, then loads and saves of the items that differ).
local mixes = {
  mix = { {"info", 15}, {"dictionary", 15}, {"pack", 5}, {"state", 25}, {"load", 20}, {"save", 20} },
  sync = { {"state", 25}, {"load", 20}, {"save", 20} },
}
local weights = {}
for name, entries in pairs(mixes) do
  weights[name] = 0
  for _, entry in ipairs(entries) do
    weights[name] = weights[name] + entry[2]
  end
end

function request()
  local kind = route
  local mix = mixes[route]
  if mix then
    local pick = math.random(weights[route])
    for _, entry in ipairs(mix) do
      pick = pick - entry[2]
      if pick <= 0 then
        kind = entry[1]
        break
      end
    end
    if kind == "pack" and #packs == 0 then
      kind = "info"
    end
  end
  local _, text = build(kind)
  return text
end

-- A thread's connections answer in any order, so the mix is checked by what no right answer holds.
function response(status, headers, body)
  local kind = route
  local good = status == 200
  if good and (kind == "mix" or kind == "sync") then
    good = body ~= "denied" and body ~= "none" and #body > 0
  elseif kind == "wrong" then
    -- "denied", or 503 while too many checks wait: both refuse without harm.
    good = (status == 200 and body == "denied") or status == 503
  elseif good and kind == "state" then
    good = string.sub(body, 1, 3) == "ok|"
  elseif good and kind == "save" then
    good = body == "0" or body == "1"
  elseif good and kind == "info" then
    good = string.sub(body, 1, 5) == "base|"
  elseif good and kind == "load" then
    good = #body > 0
  end
  if not good then
    bad = bad + 1
  end
end

function done(summary, latency, requests)
  local total = 0
  for _, thread in ipairs(threads) do
    total = total + thread:get("bad")
  end
  io.write(string.format("bad answers: %d\n", total))
  io.write(string.format("p50 ms: %.2f\np99 ms: %.2f\n", latency:percentile(50) / 1000, latency:percentile(99) / 1000))
end
