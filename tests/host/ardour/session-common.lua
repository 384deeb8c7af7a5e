-- What the Ardour session scripts share; each loads it with dofile from its own folder.

-- Says why the run failed (the runner greps "FAIL"), closes the session and ends Ardour with an error.
function fail (message)
	print ("FAIL " .. message)
	close_session ()
	os.exit (1)
end

-- Starts the Dummy backend at 48 kHz with the named input signal, and the buffer size given (or its own).
function start_dummy_backend (device, bufferSize)
	local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
	assert (backend, "no Dummy backend")
	backend:set_device_name (device)
	backend:set_sample_rate (48000)
	if bufferSize then backend:set_buffer_size (bufferSize) end
end

-- The index of the plug-in's control parameter with that label, as Ardour lists them.
function parameter_index (insert, label)
	local plugin = insert:plugin (0)
	for i = 0, plugin:parameter_count () - 1 do
		if plugin:parameter_is_control (i) and plugin:parameter_label (i) == label then return i end
	end
	fail ("no parameter " .. label)
end

-- Waits, without a fixed time, for what the engine's threads do: on a busy machine rolling, recording and
-- writing the take each take as long as they take. The deadline only ends a wait for what never comes.
function wait_for (what, condition, seconds)
	for _ = 1, seconds * 10 do
		if condition () then return end
		ARDOUR.LuaAPI.usleep (100000)
	end
	if not condition () then fail ("gave up waiting for " .. what) end
end

-- Records a take of `seconds` on the recorder track (whose inputs the caller wired) and prints one line
-- "RECORDED <track> <channel> <file>" per channel of the new take.
function record_take (recorder, seconds)
	local earlier = {}
	for region in recorder:playlist ():region_list ():iter () do earlier[region:name ()] = true end
	local function newTake ()
		for region in recorder:playlist ():region_list ():iter () do
			if not earlier[region:name ()] then return region end
		end
	end

	recorder:rec_enable_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
	Session:maybe_enable_record (false)
	Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
	wait_for ("the transport to roll and record", function () return Session:transport_rolling () and Session:actively_recording () end, 120)
	local started = Session:transport_sample ()
	local wanted = math.floor (seconds * Session:nominal_sample_rate ())
	wait_for (seconds .. " s to be recorded", function () return Session:transport_sample () - started >= wanted end, 180)
	Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
	wait_for ("the transport to stop", function () return not Session:transport_rolling () end, 60)
	wait_for ("the take to reach the recorder's playlist", function () return newTake () ~= nil end, 120)

	local take = newTake ()
	for n = 0, take:to_audioregion ():n_channels () - 1 do
		print ("RECORDED " .. recorder:name () .. " " .. n .. " " .. take:source (n):to_filesource ():path ())
	end
end
