# Creates the database DB with the program CLI unless it exists already.
if(NOT EXISTS "${DB}")
  get_filename_component(dir "${DB}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  execute_process(COMMAND "${CLI}" init-db "${DB}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "could not create ${DB}")
  endif()
endif()
