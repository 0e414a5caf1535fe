-- Titles, colours, pins, projects, a version guard for the words, and sticky
-- note windows with their geometry.

ALTER TABLE notes ADD COLUMN title TEXT NOT NULL DEFAULT '';
ALTER TABLE notes ADD COLUMN color TEXT NOT NULL DEFAULT 'plain';
ALTER TABLE notes ADD COLUMN pinned INTEGER NOT NULL DEFAULT 0 CHECK (pinned IN (0, 1));
ALTER TABLE notes ADD COLUMN project_id TEXT REFERENCES work_projects (id) ON DELETE SET NULL;
ALTER TABLE notes ADD COLUMN version INTEGER NOT NULL DEFAULT 1;
ALTER TABLE notes ADD COLUMN edited_at TEXT;
ALTER TABLE notes ADD COLUMN sticky INTEGER NOT NULL DEFAULT 0 CHECK (sticky IN (0, 1));
ALTER TABLE notes ADD COLUMN sticky_on_top INTEGER NOT NULL DEFAULT 1 CHECK (sticky_on_top IN (0, 1));
ALTER TABLE notes ADD COLUMN sticky_collapsed INTEGER NOT NULL DEFAULT 0 CHECK (sticky_collapsed IN (0, 1));
ALTER TABLE notes ADD COLUMN sticky_x INTEGER;
ALTER TABLE notes ADD COLUMN sticky_y INTEGER;
ALTER TABLE notes ADD COLUMN sticky_w INTEGER;
ALTER TABLE notes ADD COLUMN sticky_h INTEGER;

-- The list sorts by when the words last changed; until now that was updated_at.
UPDATE notes SET edited_at = updated_at;

CREATE INDEX notes_live ON notes (pinned DESC, edited_at DESC) WHERE deleted_at IS NULL;
CREATE INDEX notes_sticky ON notes (sticky) WHERE deleted_at IS NULL AND sticky = 1;
