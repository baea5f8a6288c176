import { Eye, Warning } from '@phosphor-icons/react';
import { useState, type CSSProperties } from 'react';
import type { Comment } from '../../../client/comments';
import { useAuthStore } from '../../../shell/authStore';
import { useNavigationActions } from '../../../shell/navigator';
import { Pressable } from '../../../shell/Pressable';
import { colors, fonts, radius, spacing } from '../../../shell/theme';
import { CommentForm } from './CommentForm';
import { commentDateText, repliesToggleText } from './commentRules';
import { InlineSpinner } from './InlineSpinner';
import { COMMENTS_TEXTS } from './texts';
import { useReplies } from './useComments';

const ACTION: CSSProperties = { minHeight: 44, color: colors.brandLight, fontFamily: fonts.bold };

interface CommentItemProps {
  slug: string;
  comment: Comment;
  isReply?: boolean;
}

// Veil, open thread and open reply form live as long as the comment is on screen.
export function CommentItem({ slug, comment, isReply = false }: CommentItemProps) {
  const { push } = useNavigationActions();
  const signedIn = useAuthStore((state) => state.user !== null);
  const [veiled, setVeiled] = useState(comment.isSpoiler);
  const [repliesOpen, setRepliesOpen] = useState(false);
  const [replying, setReplying] = useState(false);

  return (
    <article
      style={{
        display: 'flex',
        flexDirection: 'column',
        gap: spacing.xs,
        padding: spacing.sm,
        background: colors.background,
        border: `1px solid ${colors.border}`,
        borderRadius: radius.control,
        ...(isReply ? { marginTop: spacing.xs, marginInlineStart: spacing.sm } : null),
      }}
    >
      <header style={{ display: 'flex', justifyContent: 'space-between', alignItems: 'baseline', gap: spacing.xs }}>
        <span dir="auto" style={{ fontFamily: fonts.bold, color: colors.text }}>
          {comment.author.name}
        </span>
        <span style={{ color: colors.muted, fontSize: 12 }}>{commentDateText(comment.createdAt)}</span>
      </header>
      {veiled ? (
        <Pressable
          aria-label={COMMENTS_TEXTS.spoilerLabel}
          onPress={() => setVeiled(false)}
          style={{
            minHeight: 48,
            display: 'flex',
            alignItems: 'center',
            gap: spacing.xs,
            color: colors.yellow,
          }}
        >
          <Warning size={20} color={colors.yellow} aria-hidden="true" />
          <span>{COMMENTS_TEXTS.spoilerVeil}</span>
          <Eye size={20} color={colors.yellow} aria-hidden="true" />
        </Pressable>
      ) : (
        <p
          dir="auto"
          style={{
            margin: 0,
            lineHeight: '26px',
            color: colors.text,
            whiteSpace: 'pre-wrap',
            overflowWrap: 'anywhere',
          }}
        >
          {comment.body}
        </p>
      )}
      <div style={{ display: 'flex', flexWrap: 'wrap', gap: spacing.sm }}>
        <Pressable
          aria-label={`${COMMENTS_TEXTS.replyLabelPrefix}${comment.author.name}`}
          aria-expanded={signedIn ? replying : undefined}
          onPress={() => (signedIn ? setReplying((open) => !open) : push('login'))}
          style={ACTION}
        >
          {COMMENTS_TEXTS.reply}
        </Pressable>
        {comment.repliesCount > 0 ? (
          <Pressable
            aria-label={COMMENTS_TEXTS.repliesLabel}
            aria-expanded={repliesOpen}
            onPress={() => setRepliesOpen((open) => !open)}
            style={ACTION}
          >
            {repliesToggleText(comment.repliesCount, repliesOpen)}
          </Pressable>
        ) : null}
      </div>
      {replying && signedIn ? <CommentForm slug={slug} parentId={comment.id} /> : null}
      {repliesOpen ? <Replies slug={slug} commentId={comment.id} /> : null}
    </article>
  );
}

function Replies({ slug, commentId }: { slug: string; commentId: string }) {
  const replies = useReplies(slug, commentId);
  if (replies.isPending) return <InlineSpinner />;
  if (replies.isError) {
    return (
      <p dir="auto" style={{ margin: 0, color: colors.danger }}>
        {replies.error.message}
      </p>
    );
  }
  return (
    <div>
      {replies.data.items.map((reply) => (
        <CommentItem key={reply.id} slug={slug} comment={reply} isReply />
      ))}
    </div>
  );
}
