// The list of the Notes page: asked again whenever its question changes and on
// every change of notes, reminders or work (reminder times and project names
// come from those); only the answer to the newest request is used.
import { useCallback } from "react";
import { api, type NoteQuery } from "../../shared";
import { useLiveQuery } from "../../shared/useLiveQuery";

const scopes = ["notes", "reminders", "work"];

export function useNotesList({ filter, search, sort, projectId, offset }: Required<NoteQuery>) {
  const ask = useCallback(
    () => api.notesList({ filter, search: search || null, sort, projectId, offset }),
    [filter, search, sort, projectId, offset],
  );
  const [page, reload, error] = useLiveQuery(ask, scopes);
  return { page, error, reload };
}
