# One sync as the command line and the Sync window run it (sync_session.h): the source opened,
# the plan, the questions through an asker, the passwords (session_credentials.h) and the run.
add_library(sync_session STATIC
  password_store.h
  sync_asker.h
  session_credentials.h
  session_credentials.cpp
  sync_session.h
  sync_session.cpp)
target_link_libraries(sync_session PUBLIC kinfolio_common sync_engine carddav store)
