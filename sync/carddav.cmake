# A CardDAV address book as a sync source: HTTP through QtNetwork, the WebDAV answers read
# with QXmlStreamReader. Kept apart from the rest of the room, which needs no network.
add_library(carddav STATIC
  source.h
  carddav_source.h
  carddav_source.cpp
  carddav_http.h
  carddav_http.cpp
  carddav_multistatus.h
  carddav_multistatus.cpp
  carddav_discovery.h
  carddav_discovery.cpp
  carddav_requests.h
  carddav_requests.cpp)
target_link_libraries(carddav
  PUBLIC kinfolio_common
  PRIVATE Qt6::Core Qt6::Network)
