import { ChatCircleDots } from '@phosphor-icons/react';
import { useId, useState } from 'react';
import { useAuthStore } from '../../../shell/authStore';
import { useNavigationActions } from '../../../shell/navigator';
import { Pressable } from '../../../shell/Pressable';
import { colors, fonts, radius, spacing } from '../../../shell/theme';
import { CommentForm } from './CommentForm';
import { CommentItem } from './CommentItem';
import { CommentsPager } from './CommentsPager';
import { InlineSpinner } from './InlineSpinner';
import { COMMENTS_TEXTS } from './texts';
import { useCommentPage } from './useComments';

// The title's discussion: its only input is the slug, and the page starts at 1 on every mount.
export function CommentsSection({ slug }: { slug: string }) {
  const headingId = useId();
  const signedIn = useAuthStore((state) => state.user !== null);
  const { push } = useNavigationActions();
  const [page, setPage] = useState(1);
  const comments = useCommentPage(slug, page);
  // While another page loads, the one before it only keeps the pager in place.
  const loading = comments.isPending || comments.isPlaceholderData;
  const pagination = comments.data?.pagination;

  return (
    <section
      aria-labelledby={headingId}
      style={{
        marginTop: spacing.xl,
        padding: spacing.md,
        border: `1px solid ${colors.border}`,
        borderRadius: radius.card,
        background: colors.surface,
      }}
    >
      <div style={{ display: 'flex', alignItems: 'center', gap: spacing.xs }}>
        <ChatCircleDots size={23} color={colors.brandLight} aria-hidden="true" />
        <h2 id={headingId} style={{ margin: 0, fontFamily: fonts.bold, fontWeight: 'normal', fontSize: 19 }}>
          {COMMENTS_TEXTS.title}
        </h2>
      </div>
      <p style={{ margin: '6px 0 0', color: colors.muted }}>{COMMENTS_TEXTS.subtitle}</p>
      <div style={{ marginTop: spacing.md }}>
        {signedIn ? (
          <CommentForm slug={slug} />
        ) : (
          <Pressable
            aria-label={COMMENTS_TEXTS.signInLabel}
            onPress={() => push('login')}
            style={{
              width: '100%',
              minHeight: 52,
              padding: `0 ${spacing.md}px`,
              background: colors.elevated,
              borderRadius: radius.control,
              color: colors.brandLight,
              fontFamily: fonts.bold,
            }}
          >
            {COMMENTS_TEXTS.signInStrip}
          </Pressable>
        )}
      </div>
      <div style={{ display: 'flex', flexDirection: 'column', gap: spacing.sm, marginTop: spacing.lg }}>
        {loading ? (
          <InlineSpinner />
        ) : comments.isError ? (
          <Pressable
            onPress={() => void comments.refetch()}
            style={{ minHeight: 44, color: colors.danger, textAlign: 'center' }}
          >
            {`${comments.error.message}${COMMENTS_TEXTS.retrySuffix}`}
          </Pressable>
        ) : comments.data.items.length === 0 ? (
          <p style={{ margin: 0, color: colors.muted, textAlign: 'center' }}>{COMMENTS_TEXTS.empty}</p>
        ) : (
          comments.data.items.map((comment) => <CommentItem key={comment.id} slug={slug} comment={comment} />)
        )}
        {pagination && pagination.lastPage > 1 ? (
          <CommentsPager
            page={page}
            lastPage={pagination.lastPage}
            canGoBack={page > 1 && !loading}
            canGoOn={pagination.hasMore && !loading}
            onPage={setPage}
          />
        ) : null}
      </div>
    </section>
  );
}
