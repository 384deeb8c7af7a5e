-- Ardour, headless: a mono guitar track with the plug-in, fed by the Dummy backend's "Sine Wave" input, and a
-- second track that records the first track's outputs. Prints what was negotiated and the recorded files.
-- Arguments: the session folder, the session name, the seconds to record.
local folder, name, seconds = arg[1], arg[2], tonumber (arg[3] or "3")
io.stdout:setvbuf ("no")

local function fail (message)
	print ("FAIL " .. message)
	close_session ()
	os.exit (1)
end

-- Waits, without a fixed time, for what the engine's threads do: on a busy machine rolling, recording and
-- writing the take each take as long as they take. The deadline only ends a wait for what never comes.
local function wait_for (what, condition, seconds)
	for _ = 1, seconds * 10 do
		if condition () then return end
		ARDOUR.LuaAPI.usleep (100000)
	end
	if not condition () then fail ("gave up waiting for " .. what) end
end

local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
assert (backend, "no Dummy backend")
backend:set_device_name ("Sine Wave")
backend:set_sample_rate (48000)

local session = create_session (folder, name, 48000)
assert (session, "no session")

-- Every connection is made here: Ardour's automatic connections are made on a thread of their own and could
-- reach the recorder after it was connected to the guitar track only.
ARDOUR.config ():set_input_auto_connect (ARDOUR.AutoConnectOption.ManualConnect)

local guitar = Session:new_audio_track (1, 2, nil, 1, "Guitar", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
local recorder = Session:new_audio_track (2, 2, nil, 1, "Recorder", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()

local plugin = ARDOUR.LuaAPI.new_plugin (Session, "Tonedial - RZT 450 Gnarler", ARDOUR.PluginType.VST3, "")
if plugin:isnil () then fail ("the plug-in was not found") end
if not guitar:add_processor_by_index (plugin, 0, nil, true) then fail ("the plug-in was not added") end

local insert = plugin:to_insert ()
print ("PLUGIN_IO in=" .. insert:input_streams ():n_audio () .. " out=" .. insert:output_streams ():n_audio ())
print ("TRACK_IO in=" .. guitar:n_inputs ():n_audio () .. " out=" .. guitar:n_outputs ():n_audio ())

-- The guitar track takes the first capture port's sine (its frequency is chosen at random by the backend);
-- the recorder listens to the guitar track's outputs only.
local capture = "system:capture_1"
guitar:input ():disconnect_all (nil)
guitar:input ():audio (0):connect (capture)
print ("INPUT " .. capture .. " " .. Session:engine ():get_pretty_name_by_name (capture))
recorder:input ():disconnect_all (nil)
for c = 0, 1 do
	recorder:input ():audio (c):connect (guitar:output ():audio (c):name ())
end

-- The guitar track plays what comes in, as a guitarist monitors while playing; the recorder records it.
guitar:monitoring_control ():set_value (ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
recorder:rec_enable_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
Session:maybe_enable_record (false)
Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
wait_for ("the transport to roll and record", function () return Session:transport_rolling () and Session:actively_recording () end, 120)
local started = Session:transport_sample ()
local wanted = math.floor (seconds * Session:nominal_sample_rate ())
wait_for (seconds .. " s to be recorded", function () return Session:transport_sample () - started >= wanted end, 180)
-- What was recorded must have come through the plug-in: the recorder's inputs hear nothing else.
for c = 0, 1 do
	local port = recorder:input ():audio (c)
	for d = 0, 1 do
		if port:connected_to (guitar:output ():audio (d):name ()) ~= (c == d) then fail ("the recorder's inputs are not wired to the guitar track's outputs") end
	end
	if port:connected_to (capture) then fail ("the recorder hears the capture port") end
end
Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
wait_for ("the transport to stop", function () return not Session:transport_rolling () end, 60)
wait_for ("the take to reach the recorder's playlist", function () return not recorder:playlist ():region_list ():empty () end, 120)

for region in recorder:playlist ():region_list ():iter () do
	for n = 0, region:to_audioregion ():n_channels () - 1 do
		print ("RECORDED " .. recorder:name () .. " " .. n .. " " .. region:source (n):to_filesource ():path ())
	end
end

Session:save_state ("", false, false, false, false, false)
close_session ()
