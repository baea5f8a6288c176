import { COMMENTS_TEXTS } from './texts';

// The small ring on its own, for a list or thread that is still loading inside the block.
export function InlineSpinner() {
  return (
    <div role="progressbar" aria-label={COMMENTS_TEXTS.loading} style={{ display: 'flex', justifyContent: 'center' }}>
      <span className="cinavo-spinner" aria-hidden="true" />
    </div>
  );
}
