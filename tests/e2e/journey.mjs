// What every journey file shares: the session of one role's user on one page
// (see journeySession in workspace.mjs), and that page's sidebar, content and
// sidebar entries. The bindings are live: importers see the session's values
// once its `before` hook has run.
import * as journey from "./workspace.mjs";

export let run;
export let world;
export let page;

export function journeyOf(role, options = {}) {
  journey.journeySession(role, (started) => ({ run, world, page } = started), options);
}

export const sidebar = () => journey.sidebar(page);
export const content = () => journey.content(page);
export const entry = (name) => sidebar().getByRole("button", { name: new RegExp(`^${name}`) });
