// The list of the Notes page: asked again whenever its question changes and on
// every change of notes, reminders or work (reminder times and project names
// come from those); only the answer to the newest request is used.
import { useEffect, useRef, useState } from "react";
import { api, type NoteQuery, type NotesPage } from "../../shared";
import { startLiveCycle } from "../../shared/useLiveQuery";

const scopes = ["notes", "reminders", "work"];

export function useNotesList(query: Required<NoteQuery>, onAnswer?: (page: NotesPage) => void) {
  const [page, setPage] = useState<NotesPage | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [attempt, setAttempt] = useState(0);
  const runs = useRef(0);
  const answered = useRef(onAnswer);
  answered.current = onAnswer;
  const { filter, search, sort, projectId, offset } = query;

  useEffect(
    () =>
      startLiveCycle(
        () => api.notesList({ filter, search: search || null, sort, projectId, offset }),
        scopes,
        runs,
        {
          data: (value) => {
            setPage(value);
            setError(null);
            answered.current?.(value);
          },
          error: setError,
        },
      ),
    [filter, search, sort, projectId, offset, attempt],
  );

  return { page, error, reload: () => setAttempt((n) => n + 1) };
}
