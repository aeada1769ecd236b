/* The tests' clipboard owners' start: the connection, the seat and
 * wlroots' data-control device on it. */
#pragma once
#include "wl_client.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

/* Null, with a line on stderr that names `who`, without a compositor or
 * without data control. */
struct wl_display* wl_data_control_connect(const char* who,
                                           struct zwlr_data_control_manager_v1** manager,
                                           struct zwlr_data_control_device_v1** device);
