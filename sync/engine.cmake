# The sync with an address book: the engine, the state it keeps on the iPod, the file and
# folder sources (CardDAV's beside them). Qt's core for JSON and hashes; below app/ and
# windows/.
add_library(sync_engine STATIC
  local_source.h
  local_source.cpp
  sync_state.h
  sync_state.cpp
  card_bytes.h
  card_bytes.cpp
  text_arena.h
  text_arena.cpp
  text_map.h
  text_map.cpp
  text_index.h
  text_index.cpp
  json_reader.h
  json_reader.cpp
  ipod_cards.h
  ipod_cards.cpp
  sync_plan.h
  sync_plan.cpp
  sync_run.h
  sync_run.cpp
  sync_report.h
  sync_report.cpp
)
target_link_libraries(sync_engine PUBLIC kinfolio_common store platform Qt6::Core)
