-- Ardour, headless: a mono guitar track with the plug-in (delay and reverb off) holding a take of the Dummy
-- backend's "Sine Wave", its region ending 31 x 8,192 + 3,840 samples after its start, so that an export at a
-- buffer of 8,192 ends with a cycle of 3,840 samples of the region and the silence after it.
-- "create" makes the session, records the take, trims it and saves. "export" loads the saved session at the
-- given buffer size, rolls it for a second in real time, then exports the region's range, from the same process,
-- into the given folder with the export preset "Tonedial float WAV" (the runner writes it) and prints
-- "EXPORTED true" or "EXPORTED false".
-- Arguments: the session folder, the session name, create or export, and for export the buffer size and the
-- folder for the file.
local folder, name, mode, bufferSize, into = arg[1], arg[2], arg[3], tonumber (arg[4] or ""), arg[5]
io.stdout:setvbuf ("no")
dofile (debug.getinfo (1, "S").source:sub (2):match ("(.*/)") .. "session-common.lua")

local regionLength = 31 * 8192 + 3840
local presetId = "0b4a2e0c-1111-4c6e-9a3e-6f0c0ad0e001"

local function the_region (track)
	local found
	for region in track:playlist ():region_list ():iter () do found = region end
	if found == nil then fail ("the guitar track holds no region") end
	return found
end

if mode == "create" then
	start_dummy_backend ("Sine Wave")
	if not create_session (folder, name, 48000) then fail ("no session") end
	ARDOUR.config ():set_input_auto_connect (ARDOUR.AutoConnectOption.ManualConnect)
	local guitar = Session:new_audio_track (1, 2, nil, 1, "Guitar", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
	guitar:input ():disconnect_all (nil)
	guitar:input ():audio (0):connect ("system:capture_1")

	local plugin = ARDOUR.LuaAPI.new_plugin (Session, "Tonedial - RZT 450 Gnarler", ARDOUR.PluginType.VST3, "")
	if plugin:isnil () then fail ("the plug-in was not found") end
	if not guitar:add_processor_by_index (plugin, 0, nil, true) then fail ("the plug-in was not added") end
	local insert = plugin:to_insert ()
	for label, value in pairs ({ ["Delay On"] = 0, ["Reverb On"] = 0 }) do
		ARDOUR.LuaAPI.set_plugin_insert_param (insert, parameter_index (insert, label), value)
	end
	print ("PLUGIN_IO in=" .. insert:input_streams ():n_audio () .. " out=" .. insert:output_streams ():n_audio ())
	-- The plug-in takes the values in its next blocks, before its state is saved.
	ARDOUR.LuaAPI.wait_for_process_callback (8, 10)

	record_take (guitar, regionLength / 48000 + 0.5)
	guitar:rec_enable_control ():set_value (0, PBD.GroupControlDisposition.NoGroup)
	local region = the_region (guitar)
	if region:length ():samples () < regionLength then fail ("the take is shorter than " .. regionLength .. " samples") end
	region:trim_end (Temporal.timepos_t (region:position ():samples () + regionLength))
	print ("REGION " .. region:position ():samples () .. " " .. region:length ():samples ())
	Session:save_state ("", false, false, false, false, false)
	close_session ()
	return
end

start_dummy_backend ("Silence", bufferSize)
if not load_session (folder, name) then fail ("the session did not load") end
print ("BLOCK " .. Session:get_block_size ())
if Session:get_block_size () ~= bufferSize then fail ("Ardour runs at a buffer of " .. Session:get_block_size ()) end

local guitar = Session:route_by_name ("Guitar"):to_track ()
if guitar:isnil () then fail ("the guitar track is missing") end
guitar:monitoring_control ():set_value (ARDOUR.MonitorChoice.MonitorDisk, PBD.GroupControlDisposition.NoGroup)
local region = the_region (guitar)
local from = region:position ():samples ()
local to = from + region:length ():samples ()
print ("REGION " .. from .. " " .. (to - from))

-- A second of real-time playing first, as a session is played before it is exported.
Session:request_locate (from, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.wait_for_process_callback (8, 10)
Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
wait_for ("the transport to roll", function () return Session:transport_rolling () end, 60)
local started = Session:transport_sample ()
wait_for ("a second of playing", function () return Session:transport_sample () - started >= 48000 end, 120)
Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
wait_for ("the transport to stop", function () return not Session:transport_rolling () end, 60)

local export = Session:simple_export ()
export:set_folder (into)
export:set_name (name)
export:set_range (from, to)
if not export:set_preset (presetId) then fail ("the export preset was not found") end
print ("EXPORTED " .. tostring (export:run_export ()))
close_session ()
