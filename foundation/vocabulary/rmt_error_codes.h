/*
 * One X-macro list drives the whole error vocabulary: each X call gives a numeric code, the
 * identifier that becomes both the enumerator and, stringized, the wire name, and the English
 * message. This header expands it into rmt_error_enum_t, and error_catalogue.cpp expands it again
 * into its constant lookup table, so a new row reaches both with no second edit. Codes need not be
 * contiguous: 77, 78 and 94 have no row, so rmt_error_name gives "" for them and rmt_error_message
 * gives "Unknown error". Messages need not be unique either: 39 and 42 share "Unknown table", so a
 * message does not identify a code.
 */
#pragma once

// The catalogue of error codes: code, name (how a code travels on the wire,
// spelled exactly as peers expect) and English message.
// X (code, name, message)
#define RMT_ERROR_CODE_TABLE(X) \
  X (0, RMT_ERROR_OK, "OK") \
  X (1, RMT_ERROR_TIMEOUT, "Timeout limit reached") \
  X (2, RMT_ERROR_EXIT_INTERRUPT, "Interrupted by exit") \
  X (3, RMT_ERROR_NOT_READY, "Tcp not ready") \
  X (4, RMT_ERROR_MESSAGE_CORRUPTED, "Message is corrupted") \
  X (5, RMT_ERROR_CONNECTION_LOST, "Connection lost") \
  X (6, RMT_ERROR_NOT_CONNECTED, "Not connected to host") \
  X (7, RMT_ERROR_RECEIVE_ERROR, "Error occurred while receiving message") \
  X (8, RMT_ERROR_SEND_ERROR, "Error occurred while sending message") \
  X (9, RMT_ERROR_GETADDRINFO, "Error in getaddrinfo") \
  X (10, RMT_ERROR_COULD_NOT_CONNECT, "Could not connect to host") \
  X (11, RMT_ERROR_WRONG_REQUEST, "Wrong request") \
  X (12, RMT_ERROR_INVALID_SIZE, "Invalid request count") \
  X (13, RMT_ERROR_WAIT_ERROR, "Error occurred while waiting for message") \
  X (14, RMT_ERROR_CREATE_EVENT, "Could not create event from message") \
  X (15, RMT_ERROR_NO_EVENT_IN_CONTAINER, "Event not found") \
  X (16, RMT_ERROR_WRONG_ID, "Unknown event") \
  X (17, RMT_ERROR_CANNOT_PACK, "Cannot pack event") \
  X (18, RMT_ERROR_CANNOT_UNPACK_HEADER, "Cannot unpack message header") \
  X (19, RMT_ERROR_CANNOT_UNPACK_XML, "Cannot unpack XML header") \
  X (20, RMT_ERROR_CANNOT_UNPACK_DATA, "Cannot unpack binary data") \
  X (21, RMT_ERROR_WRONG_TYPE, "Wrong data type while unpacking event") \
  X (22, RMT_ERROR_NULL_NODE, "Null node found while unpacking event") \
  X (23, RMT_ERROR_NO_SUCH_PARAM, "Event param not found in message") \
  X (24, RMT_ERROR_BUFFER_TOO_SMALL, "Received buffer is too small") \
  X (25, RMT_ERROR_BUFFER_CANT_PARSE, "Cannot parse XML header") \
  X (26, RMT_ERROR_BUFFER_WRONG_ENUM, "Unknown enumeration value") \
  X (27, RMT_ERROR_CHECK_MSG, "Message is not valid after unpacking") \
  X (28, RMT_ERROR_PASS, "Message passed (internal)") \
  X (29, RMT_ERROR_UNSUPPORTED_EVENT, "Event is not supported") \
  X (30, RMT_ERROR_INVALID_ID, "Invalid event id") \
  X (31, RMT_ERROR_NO_SUCH_TASK, "Task not found") \
  X (32, RMT_ERROR_DISPATCHER_SEND_ERROR, "Error in dispatcher (sending message)") \
  X (33, RMT_ERROR_TASK_ENDED, "Task already ended") \
  X (34, RMT_ERROR_DISPATCHER_SKIP_MSG, "Skip message (internal)") \
  X (35, RMT_ERROR_TASK_NOT_STARTED, "Task is not started") \
  X (36, RMT_ERROR_UNAVAILABLE_BEFORE_OPEN, "Not available before model open") \
  X (37, RMT_ERROR_NO_SHARED_DATA, "Shared data is NULL") \
  X (38, RMT_ERROR_NOT_SUPPORTED, "Request is not supported") \
  X (39, RMT_ERROR_UNKNOWN_TABLE, "Unknown table") \
  X (40, RMT_ERROR_TABLE_NOT_INITIALIZED, "Table is not initialized") \
  X (41, RMT_ERROR_AVAILABLED_PAUSED_ONLY, "Available only while job is paused") \
  X (42, RMT_ERROR_WRONG_TABLE, "Unknown table") \
  X (43, RMT_ERROR_UNKNOWN_PARAM, "Unknown parameter") \
  X (44, RMT_ERROR_DOUBLE_PARAM, "Wrong parameter type: double is required") \
  X (45, RMT_ERROR_WRONG_STATUS, "Well status is unknown") \
  X (46, RMT_ERROR_WRONG_PARAM, "Wrong parameter") \
  X (47, RMT_ERROR_CANT_READ, "Cannot read data from table") \
  X (48, RMT_ERROR_INT_PARAM, "Wrong parameter type: int is required") \
  X (49, RMT_ERROR_WRONG_WELL_STATUS, "Well status is unknown") \
  X (50, RMT_ERROR_CANT_GET_TABLE_NAMES, "Cannot get objects names for table") \
  X (51, RMT_ERROR_PARAM_READ_ONLY, "Parameter is read only") \
  X (52, RMT_ERROR_PARAM_WRONG_OBJECT, "Wrong object") \
  X (53, RMT_ERROR_NO_USER_CONTROL, "No user control (internal)") \
  X (54, RMT_ERROR_CANNOT_CREATE_SOCKETS, "Cannot create sockets for dispatcher") \
  X (55, RMT_ERROR_SOCKET, "Cannot create socket") \
  X (56, RMT_ERROR_SETSOCKOPT, "Cannot set socket options") \
  X (57, RMT_ERROR_BIND, "Cannot bind socket") \
  X (58, RMT_ERROR_LISTEN, "Cannot listen to socket") \
  X (59, RMT_ERROR_NULL_IO_FILES, "Null io_files") \
  X (60, RMT_ERROR_CANNOT_CALCULATE_PROGRESS, "Cannot calculate progress") \
  X (61, RMT_ERROR_NOT_INITED, "API not initialized, please call Orvapi::init before using Orvane API") \
  X (62, RMT_ERROR_WRONG_API_VERSION, "Api version mismatch") \
  X (63, RMT_ERROR_CANNOT_LAUNCH_QUEUE_NAMES_SCRIPT, "Cannot launch queue names script") \
  X (64, RMT_ERROR_CANNOT_PARSE_QUEUE_NAMES_SCRIPT, "Cannot parse output of queue names script") \
  X (65, RMT_ERROR_CANNOT_LAUNCH_QUEUE_STATS_SCRIPT, "Cannot launch queue stats script") \
  X (66, RMT_ERROR_CANNOT_PARSE_QUEUE_STATS_SCRIPT, "Cannot parse output of queue stats script") \
  X (67, RMT_ERROR_CANNOT_LAUNCH_SCRIPT_TO_DETERMINE_VERSION_LIST, "Cannot launch runorvn script to determine list of versions") \
  X (68, RMT_ERROR_CANNOT_PARSE_VERSION_LIST, "Cannot parse list of versions") \
  X (69, RMT_ERROR_NOT_SUPPORTED_IN_LOCAL_QUEUE, "Function not supported in local queue") \
  X (70, RMT_ERROR_NOT_SUPPORTED_IN_REMOTE_QUEUE, "Function not supported in remote queue") \
  X (71, RMT_ERROR_SUPPORTED_ONLY_IN_MAIN_WINDOW, "Function is supported only in Orvane main window") \
  X (72, RMT_ERROR_CANNOT_CREATE_JOB_OBJECT, "Cannot launch job: Cannot create job object") \
  X (73, RMT_ERROR_CANNOT_SET_JOB_INFO, "Cannot launch job: Cannot set job info") \
  X (74, RMT_ERROR_CANNOT_LAUNCH_PROCESS, "Cannot launch job") \
  X (75, RMT_ERROR_MODEL_NOT_SPECIFIED, "Cannot launch job: Model name is not specified") \
  X (76, RMT_ERROR_PATH_NOT_SPECIFIED, "Cannot launch job: Console path not specified") \
  X (79, RMT_ERROR_AUTHENTICATION_NOT_SUPPORTED, "Authentication method not supported") \
  X (80, RMT_ERROR_AUTHENTICATION_FAILED, "Authentication failed") \
  X (81, RMT_ERROR_NOT_AUTHENTICATED, "Cannot launch job: User is not authenticated") \
  X (82, RMT_ERROR_COULD_NOT_PARSE_SCRIPT_OUTPUT, "Cannot launch job: Could not parse script output") \
  X (83, RMT_ERROR_DISPATCHER_IS_DOWN, "Dispatcher is down") \
  X (84, RMT_ERROR_CANNOT_FIND_EXECUTABLE, "Cannot find Orvane executable file") \
  X (85, RMT_ERROR_REQUEST_NOT_FULLY_SPECIFIED, "Request is not fully specified") \
  X (86, RMT_ERROR_UNPACKED_ARRAYS_LEN_MISMATCH, "Unpacked arrays have different sizes") \
  X (87, RMT_ERROR_WRONG_YEAR, "Wrong year specified") \
  X (88, RMT_ERROR_WRONG_MONTH, "Wrong month specified") \
  X (89, RMT_ERROR_WRONG_DAY_IN_MONTH, "Wrong number of days in month specified") \
  X (90, RMT_ERROR_WRONG_HOUR, "Wrong hour specified") \
  X (91, RMT_ERROR_WRONG_MINUTE, "Wrong minute specified") \
  X (92, RMT_ERROR_WRONG_SECOND, "Wrong second specified") \
  X (93, RMT_ERROR_CANNOT_RUN_BEYOND_LAST_TIMESTEP, "Simulation can not be run beyond last report step of the model") \
  X (95, RMT_ERROR_DATA_CANNOT_BE_READ, "Error reading internal data") \
  X (96, RMT_ERROR_INVALID_PARAMETER_REQUESTED, "Invalid parameter requested") \
  X (97, RMT_ERROR_ARRAY_LENGHT_MISMATCH, "Received array have wrong length.") \
  X (98, RMT_ERROR_WRONG_OPERATION_FOR_WELL, "Requested operation can not be applied to well.") \
  X (99, RMT_ERROR_INCONSISTENT_NEW_CONTROLS, "New controls are inconsistent") \
  X (100, RMT_ERROR_WAIT_TIMEOUT, "Waiting timed out") \
  X (101, RMT_ERROR_WRONG_WELL_ID, "wrong well index passed") \
  X (102, RMT_ERROR_WRONG_REQUEST_DATA, "wrong request data") \
  X (103, RMT_ERROR_REQUESTED_DATA_CANNOT_BE_COMPUTED, "Requested data cannot be computed") \
  X (104, RMT_ERROR_NOT_UNDER_GAP_CONTROL, "Orvane got GAP-specific request, but it was not put in GAP control mode") \
  X (105, RMT_ERROR_WELL_CANNOT_WORK_UNDER_SPECIFIED_CONTROL, "Well cannot work under specified control") \
  X (106, RMT_ERROR_MPI_SYNCHRONIZATION_ERROR, "MPI syncronization error") \
  X (107, RMT_ERROR_WRONG_MODEL_TYPE, "Wrong model type") \
  X (108, RMT_ERROR_COMPONENT_PROPERTY_NOT_AVAILABLE, "Requested component property is not available in this model") \
  X (109, RMT_ERROR_FAILED_TO_INITIALIZE_MODEL, "Failed to initialize model") \
  X (110, RMT_ERROR_UNSUPPORTED_IN_API, "Currently this operation is unsupported in API") \
  X (111, RMT_ERROR_CANNOT_RUN_TO_PAST, "Simulation have already passed this date") \
  X (112, RMT_ERROR_CANNOT_START_THREAD, "Cannot start thread") \
  X (113, RMT_ERROR_WRONG_ANSWER, "Answer does not fit request") \
  X (114, RMT_ERROR_WRONG_JOB_ID, "Wrong job id") \
  X (115, RMT_ERROR_SHOULD_NOT_BE_CALLED, "Internal error: function should not be called") \
  X (116, RMT_ERROR_FAILED_TO_DECRYPT_PASSWORD, "Fail to decrypt password") \
  X (117, RMT_ERROR_WRONG_ACTOR_TYPE, "Cannot register with such actor type") \
  X (118, RMT_ERROR_CUSTOM, "Custom text") \

// Unscoped, with int as the underlying type, so every name is visible in the enclosing scope and
// converts to int without a cast. That is how error_catalogue.cpp compares a plain int code with
// RMT_ERROR_NULL_IO_FILES and RMT_ERROR_CUSTOM, and indexes its table. Enumerator names must
// differ or the enum does not compile, which keeps wire names unique. Equal codes would compile
// here, but the later row would overwrite the earlier one in the lookup table. RMT_ERROR_LAST_CODE
// below is taken from RMT_ERROR_CUSTOM rather than computed, and it sizes that table at 119
// entries.
enum rmt_error_enum_t : int
{
// Each row becomes `name = code,`; for example, X (5, RMT_ERROR_CONNECTION_LOST, ...) becomes
// RMT_ERROR_CONNECTION_LOST = 5. The message argument is dropped here, and the second argument is
// used as an identifier, so it must be a valid C++ name. The comma after the last row is allowed
// in an enumerator list. In the lookup table the same argument is stringized, so RMT_ERROR_TIMEOUT
// travels as the text "RMT_ERROR_TIMEOUT", and renaming an enumerator changes what peers receive.
#define RMT_ERROR_ENUM_ENTRY(code, name, message) name = code,
  // Expanding the list inside the braces yields one enumerator per row, in list order. The helper
  // macro is undefined at once, so its name stays free for other expansions of the list. The
  // backslash on the 118 row carries on to the blank line, which ends the list macro. A row with a
  // code above 118 would also have to become the value behind RMT_ERROR_LAST_CODE. Otherwise
  // writing entries[code] in the table's constexpr constructor would index past its 119 entries,
  // which fails constant evaluation and so the build.
  RMT_ERROR_CODE_TABLE (RMT_ERROR_ENUM_ENTRY)
#undef RMT_ERROR_ENUM_ENTRY
};

// The largest code of the catalogue.
constexpr int RMT_ERROR_LAST_CODE = RMT_ERROR_CUSTOM;
