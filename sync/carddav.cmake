# A CardDAV address book as a sync source: HTTP through the system's transport
# (http_transport.h), the WebDAV answers read with QXmlStreamReader. Kept apart from the rest of
# the room, which needs no network.
add_library(carddav STATIC
  source.h
  carddav_source.h
  carddav_source.cpp
  carddav_http.h
  carddav_http.cpp
  http_transport.h
  carddav_multistatus.h
  carddav_multistatus.cpp
  carddav_discovery.h
  carddav_discovery.cpp
  carddav_requests.h
  carddav_requests.cpp
  registrable_domain.h
  registrable_domain.cpp)
target_link_libraries(carddav PUBLIC kinfolio_common Qt6::Core)
if(WIN32)
  # WinHTTP: the system's HTTP stack and its certificate store (Qt for MinGW has no network
  # module).
  target_sources(carddav PRIVATE http_transport_winhttp.cpp)
  target_link_libraries(carddav PRIVATE platform winhttp)
else()
  target_sources(carddav PRIVATE http_transport_qt.cpp)
  target_link_libraries(carddav PRIVATE Qt6::Network)
endif()
